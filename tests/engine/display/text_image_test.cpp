// Text measuring with the committed fonts, image variants and missing images.
#include <gtest/gtest.h>

#include <filesystem>

#include "display_test_util.h"
#include "engine/core/errors.h"
#include "engine/device/device.h"
#include "engine/display/display.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"

namespace engine::display {
namespace {

// Measures text and loads pictures through an engine host, using small PNGs that the image tests
// write into a temporary resource folder. Sizes are known as soon as an object is built, but
// tinted copies, fill lookups and the release of unused pictures happen when the stage is painted,
// which stagePixel triggers. The folder is declared before the host, so the host is destroyed
// first. The log sink and the budget for unused textures are shared by the whole process, so a
// test that changes one puts it back before it ends.
bool fontPresent(const std::string& file) {
    return std::filesystem::exists(std::filesystem::path(resourceDir()) / "fonts" / file);
}

// Builds a text that is measured but never put on the stage. A wrap of 0 leaves the width to the
// text itself, while a positive one becomes its width.
Text text(const std::string& s, const std::string& font, double size, double wrap = 0) {
    TextOptions o;
    o.text = s;
    o.font = font;
    o.fontSize = size;
    o.width = wrap;
    return Text(o);
}

TEST(DisplayText, MeasuresWithTheFontAndSize) {
    host::TestHost host;
    // The checks below are ratios and loose minimums, so they do not depend on which of the two
    // fonts is used.
    const std::string font = fontPresent("Kanit-Regular.ttf") ? "Kanit-Regular.ttf" : "";
    Text small = text("Brevola Mobile", font, 14);
    Text big = text("Brevola Mobile", font, 28);
    EXPECT_GT(small.width(), 40);
    EXPECT_GT(small.height(), 10);
    EXPECT_NEAR(big.width() / small.width(), 2, 0.1);  // sizes scale, unhinted
    EXPECT_NEAR(big.height() / small.height(), 2, 0.1);

    // Lines: "\n" breaks, a wrap width wraps and fixes the width.
    Text two = text("Brevola\nMobile", font, 14);
    EXPECT_NEAR(two.height(), 2 * small.height(), 0.5);
    EXPECT_LT(two.width(), small.width());
    Text wrapped = text("one two three four five six seven", font, 14, 60);
    EXPECT_DOUBLE_EQ(wrapped.width(), 60);
    // At least three lines are expected at 60 units. The 0.5 allows for rounding of line heights.
    EXPECT_GE(wrapped.height(), 3 * small.height() - 0.5);

    // setText measures again.
    Text t = text("a", font, 14);
    // Copied now because setText measures the same object again in place.
    double before = t.width();
    t.setText("a much longer text");
    EXPECT_GT(t.width(), before * 4);
}

TEST(DisplayText, FontFilesMapToTheirFamilyAndWeight) {
    host::TestHost host;
    // The skip returns from the test, so it has to come before the sink is installed: the sink
    // refers to the local `logs`.
    if (!fontPresent("Kanit-Regular.ttf") || !fontPresent("Kanit-ExtraBold.ttf")) GTEST_SKIP() << "Kanit not committed";
    std::vector<std::string> logs;
    setLogSink([&](const std::string& line) { logs.push_back(line); });
    Text regular = text("Heavy words here", "Kanit-Regular.ttf", 20);
    Text bold = text("Heavy words here", "Kanit-ExtraBold.ttf", 20);
    Text missing = text("Heavy words here", "NoSuchFont-Regular.ttf", 20);
    Text fallback = text("Heavy words here", "", 20);
    EXPECT_GT(bold.width(), regular.width() * 1.03);  // the 800 weight, not a synthesised bold of Regular
    EXPECT_NEAR(missing.width(), fallback.width(), 1e-6);
    // Shows that the named file was really used, since a silent fallback would give equal widths.
    EXPECT_NE(regular.width(), fallback.width());
    setLogSink({});
    // Counts just the lines that name this font, so unrelated log lines do not disturb the check.
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](auto& l) { return l.find("NoSuchFont") != std::string::npos; }),
              1);
}

TEST(DisplayText, SystemBoldIsTheSystemFontInBold) {
    host::TestHost host;
    std::vector<std::string> logs;
    setLogSink([&](const std::string& line) { logs.push_back(line); });
    Text plain = text("PLAY GAME BACK", "", 18);
    Text bold = text("PLAY GAME BACK", kSystemBoldFont, 18);
    setLogSink({});
    EXPECT_GT(bold.width(), plain.width() * 1.02);
    EXPECT_NEAR(bold.height(), plain.height(), plain.height() * 0.2);
    // The message part runs only on failure, when `logs` has a first line to print.
    EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST(DisplayImage, PicksTheVariantForTheScale) {
    displaytest::ResourceFolder folder("display-variants");
    std::filesystem::create_directories(folder.dir() + "/img");
    // The three a files are one picture of 10 x 20 content units, at 1, 2 and 4 pixels per unit.
    // Of b only the plain file exists, and of c only the @2x one.
    displaytest::writePng(folder.dir(), "img/a.png", 10, 20, displaytest::kRed);
    displaytest::writePng(folder.dir(), "img/a@2x.png", 20, 40, displaytest::kGreen);
    displaytest::writePng(folder.dir(), "img/a@4x.png", 40, 80, displaytest::kBlue);
    displaytest::writePng(folder.dir(), "img/b.png", 10, 10, displaytest::kRed);
    displaytest::writePng(folder.dir(), "img/c@2x.png", 10, 10, displaytest::kRed);
    struct Case {
        double pw, ph;
        std::string path, expect;
    };
    // The scale is pw / 320 for these screens. For img/a.png a scale of 1.5 still takes the plain
    // file, 2 takes @2x, and 3 takes @4x rather than enlarging @2x. At scale 4, b falls back to
    // its plain file.
    const Case cases[] = {
        {320, 480, "img/a.png", "img/a.png"},
        {480, 720, "img/a.png", "img/a.png"},
        {640, 960, "img/a.png", "img/a@2x.png"},
        {960, 1440, "img/a.png", "img/a@4x.png"},
        {1280, 1920, "img/b.png", "img/b.png"},
        {640, 960, "img/c.png", "img/c@2x.png"},
        {320, 480, "img/c.png", ""},
        {640, 960, "img/none.png", ""},
    };
    for (const auto& c : cases) {
        host::TestHost host({.pixelWidth = c.pw, .pixelHeight = c.ph});
        EXPECT_EQ(resolveImagePath(c.path), c.expect) << c.pw << " " << c.path;
    }
    // Natural size is in content units whatever the variant.
    for (double pw : {320.0, 640.0, 1280.0}) {
        // The scales 1, 2 and 4 load a different variant each, and a size of 0 asks for the
        // natural one: 20 pixels / 2 and 40 pixels / 4 both give a width of 10.
        host::TestHost host({.pixelWidth = pw, .pixelHeight = pw * 1.5});
        Image img("img/a.png", 0, 0);
        EXPECT_TRUE(img.loaded());
        EXPECT_DOUBLE_EQ(img.width(), 10);
        EXPECT_DOUBLE_EQ(img.height(), 20);
    }
}

TEST(DisplayImage, DecodedPicturesCountAsTextureMemory) {
    displaytest::ResourceFolder folder("display-texture-bytes");
    std::filesystem::create_directories(folder.dir() + "/img");
    displaytest::writePng(folder.dir(), "img/t.png", 16, 8, displaytest::kRed);
    host::TestHost host({.pixelWidth = 320, .pixelHeight = 480});
    // Other textures may already be counted, so only differences from this value are compared.
    const double before = device::textureMemoryUsed();
    auto a = stage().scenes().addImage("img/t.png", 16, 8);
    auto b = stage().scenes().addImage("img/t.png", 16, 8);  // the same file is decoded once
    // Four bytes a pixel: 16 * 8 * 4 = 512. Two images of the file still add 512, not 1024.
    const double picture = 16 * 8 * 4;
    EXPECT_DOUBLE_EQ(device::textureMemoryUsed() - before, picture);
    // A tinted copy is made when the image is first painted tinted.
    b->x = 100;
    b->setFillColor(0, 1, 0);
    // The colour is ignored; the call is here to paint the stage. The tinted copy then brings the
    // total to 1024 bytes, next to the untinted picture that `a` still uses.
    stagePixel(100, 0);
    EXPECT_DOUBLE_EQ(device::textureMemoryUsed() - before, 2 * picture);
}

TEST(DisplayImage, AChangedFileIsDecodedAgain) {
    displaytest::ResourceFolder folder("display-changed");
    host::TestHost host({.pixelWidth = 320, .pixelHeight = 480});
    setLogSink([](const std::string&) {});  // the removed file is reported missing
    const std::string file = folder.dir() + "/pic.png";
    enum class Change { Rewrite, Replace, Remove };
    for (Change change : {Change::Rewrite, Change::Replace, Change::Remove}) {
        SCOPED_TRACE(static_cast<int>(change));
        // Each pass starts by writing the red picture again, over the blue one left by the pass
        // before.
        ASSERT_TRUE(displaytest::writePng(folder.dir(), "pic.png", 10, 10, displaytest::kRed));
        Group& layer = stage().scenes();
        auto before = layer.addImage("pic.png");
        before->x = 50, before->y = 50;
        auto filled = layer.addRect(250, 50, 10, 10);  // a fill looks its picture up at every paint
        filled->fill = Paint::imageFill("pic.png");
        EXPECT_EQ(stagePixel(50, 50), displaytest::kRed);
        EXPECT_EQ(stagePixel(250, 50), displaytest::kRed);

        // Within the same second, as a second picture saved under the same name would be.
        if (change == Change::Rewrite) {
            // The size changes along with the colour, so a width of 12 proves a new decode even
            // before anything is painted.
            ASSERT_TRUE(displaytest::writePng(folder.dir(), "pic.png", 12, 8, displaytest::kBlue));
        } else if (change == Change::Replace) {
            ASSERT_TRUE(displaytest::writePng(folder.dir(), "new.png", 12, 8, displaytest::kBlue));
            // The rename puts another file under the old name instead of writing into the existing
            // one, so both ways of saving are covered.
            std::filesystem::rename(folder.dir() + "/new.png", file);
        } else {
            std::filesystem::remove(file);
        }
        // Only this image is created after the change. The rectangle is left alone, so its turn to
        // blue comes from the lookup during painting.
        auto after = layer.addImage("pic.png");
        if (change == Change::Remove) {
            EXPECT_FALSE(after->loaded());
        } else {
            EXPECT_DOUBLE_EQ(after->width(), 12);
            after->x = 150, after->y = 50;
            EXPECT_EQ(stagePixel(150, 50), displaytest::kBlue);
            EXPECT_EQ(stagePixel(250, 50), displaytest::kBlue);
        }
        EXPECT_EQ(stagePixel(50, 50), displaytest::kRed);  // an image made before keeps its picture
        // Without this the objects of one pass would stay on the stage and could cover the points
        // sampled in the next.
        before->removeSelf(), after->removeSelf(), filled->removeSelf();
    }
    setLogSink({});
}

TEST(DisplayImage, DecodedFilesNoImageUsesAreKeptWithinABudget) {
    displaytest::ResourceFolder folder("display-kept");
    host::TestHost host({.pixelWidth = 320, .pixelHeight = 480});
    const double picture = 20 * 20 * 4;
    // The call returns the previous budget, which the last line restores for later tests. The new
    // one holds two pictures of 20 * 20 * 4 = 1600 bytes, so 3200.
    const double budget = setKeptUnusedTextureBytes(2 * picture);
    const double before = device::textureMemoryUsed();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(displaytest::writePng(folder.dir(), "p" + std::to_string(i) + ".png", 20, 20, displaytest::kRed));
    auto held = stage().scenes().addImage("p0.png");
    // Each Image is a temporary that is gone at the end of its statement, leaving p1 to p4 decoded
    // but unused. p0 stays in use through `held`.
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(Image("p" + std::to_string(i) + ".png", 0, 0).loaded());
    // What was looked up since the paint before the last is kept whatever the budget; then the
    // held one stays and two of those let go.
    stagePixel(0, 0);
    held->x = 50, held->y = 50;
    EXPECT_EQ(stagePixel(50, 50), displaytest::kRed);
    // The held picture does not count against the budget: one in use plus two kept makes 4800
    // bytes.
    EXPECT_DOUBLE_EQ(device::textureMemoryUsed() - before, 3 * picture);
    // The most recently used of those let go are the ones kept.
    EXPECT_TRUE(Image("p4.png", 0, 0).loaded());
    // Had p4 been dropped, loading it would have decoded it again and raised the total to four
    // pictures.
    EXPECT_DOUBLE_EQ(device::textureMemoryUsed() - before, 3 * picture);
    setKeptUnusedTextureBytes(budget);
}

TEST(DisplayImage, MissingImageDrawsNothingAndLogsOnce) {
    displaytest::ResourceFolder folder("display-missing");
    host::TestHost host;
    std::vector<std::string> logs;
    // Installed before the images are made, because a missing file is reported during
    // construction.
    setLogSink([&](const std::string& line) { logs.push_back(line); });
    auto a = stage().scenes().addImage("gone/picture.png", 30, 40);
    auto b = stage().scenes().addImage("gone/picture.png", 30, 40);
    auto c = stage().scenes().addImage("gone/other.png");
    setLogSink({});
    EXPECT_FALSE(a->loaded());
    EXPECT_DOUBLE_EQ(b->width(), 30);  // keeps the asked size
    // With neither a picture nor an asked size there is nothing to take a width from.
    EXPECT_DOUBLE_EQ(c->width(), 0);
    // The two requests for picture.png share one line and other.png adds the second. The test must
    // stop here on a wrong count, since both entries are indexed next.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("gone/picture.png"), std::string::npos);
    EXPECT_NE(logs[1].find("gone/other.png"), std::string::npos);
}

TEST(DisplayImage, SheetsCutFramesInAGrid) {
    displaytest::ResourceFolder folder("display-sheet");
    host::TestHost host;
    displaytest::writePng(folder.dir(), "sheet.png", 30, 20, displaytest::kRed);
    // A 30 pixel wide sheet holds three 10 pixel columns, filled row by row. Index 3 therefore
    // starts the second row at (0, 10), and the sixth cell is left out because five frames are
    // asked for.
    auto sheet = ImageSheet::grid("sheet.png", 10, 10, 5);
    ASSERT_EQ(sheet->frames().size(), 5u);
    EXPECT_DOUBLE_EQ(sheet->frames()[2].x, 20);
    EXPECT_DOUBLE_EQ(sheet->frames()[3].x, 0);
    EXPECT_DOUBLE_EQ(sheet->frames()[3].y, 10);
    // Frame numbers given to an Image start at 1, unlike indexes into frames(), so 4 is
    // frames()[3].
    Image frame(sheet, 4, 0, 0);
    EXPECT_DOUBLE_EQ(frame.width(), 10);
    EXPECT_EQ(frame.frame(), 4);
}

}  // namespace
// The code point that starts at byte `at` of a UTF-8 text (0 at its end or inside a character).
char32_t codePointAt(const std::string& s, std::size_t at) {
    if (at >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[at]);
    // Bytes of the form 10xxxxxx continue a character, so one at `at` means the position is inside
    // it.
    if ((b & 0xC0) == 0x80) return 0;
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For the bytes CC 81, 0xCC & 0x1F is 0x0C, and (0x0C << 6) | 0x01 gives 0x301. The
    // loop also stops at the end of the text, so a cut-off character yields a partial value
    // instead of reading past it.
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int i = 1; i < n && at + i < s.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    return c;
}

TEST(DisplayText, FitTextCutsAfterAWholeLetterWithAnEllipsis) {
    host::TestHost host;
    const std::string font = fontPresent("Kanit-Regular.ttf") ? "Kanit-Regular.ttf" : "";
    const std::string ellipsis = "\u2026";
    std::string hundred;
    while (hundred.size() < 100) hundred += "Wedding-Ceremony-";
    // Six copies of the 17 letter piece make 102, trimmed to exactly 100. There is no space in it,
    // so a cut must fall within a word.
    hundred.resize(100);
    std::string marks, thumbs;
    // Each visible letter here takes 3 bytes and each thumb below 8, so a cut that counted bytes
    // or code points could split one.
    for (int i = 0; i < 20; ++i) marks += "e\u0301";                // e and a combining acute
    for (int i = 0; i < 12; ++i) thumbs += "\U0001F44D\U0001F3FD";  // a thumb and its skin tone
    struct Case {
        const char* name;
        std::string text;
        double width;
    };
    // One width is measured with the same font as the check, so that case keeps its place in the
    // text whichever font is used.
    const Case cases[] = {
        {"fits", "Brevola", 200},
        {"a hundred letters", hundred, 126},
        {"cut after a space", "Session one and more words", textWidth("Session one ", font, 14) + 3},
        {"two-byte letters", "ÅÄÖåäöÉèüß ÅÄÖåäöÉèüß ÅÄÖåäöÉèüß", 70},
        {"combining marks", marks, 40},
        {"emoji with modifiers", thumbs, 50},
        {"CJK", "会话名称会话名称会话名称会话名称", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = fitText(c.text, font, 14, c.width);
        // A text that fits must come back unchanged, and the ellipsis checks do not apply to it.
        if (textWidth(c.text, font, 14) <= c.width) {
            EXPECT_EQ(out, c.text);
            continue;
        }
        // Strictly greater, so `head` is never empty and head.back() below is valid. It also keeps
        // the subtraction of sizes from wrapping around.
        ASSERT_GT(out.size(), ellipsis.size());
        ASSERT_EQ(out.substr(out.size() - ellipsis.size()), ellipsis);
        const std::string head = out.substr(0, out.size() - ellipsis.size());
        EXPECT_EQ(c.text.compare(0, head.size(), head), 0) << out;  // a head of the text
        EXPECT_NE(head.back(), ' ');
        EXPECT_LE(textWidth(out, font, 14), c.width);
        // The cut falls between letters: not inside a character, not before a mark or a skin tone.
        const char32_t next = codePointAt(c.text, head.size());
        EXPECT_NE(next, 0u) << "inside a character";
        // Cutting between an e and its accent would leave 0x301 as the next code point, within
        // this range.
        EXPECT_FALSE(next >= 0x300 && next <= 0x36F) << "before a combining mark";
        EXPECT_FALSE(next >= 0x1F3FB && next <= 0x1F3FF) << "before a skin tone";
        // And as late as it can: one more letter would not fit.
        if (std::string_view(c.name) == "a hundred letters") {
            EXPECT_GT(textWidth(c.text.substr(0, head.size() + 1) + ellipsis, font, 14), c.width);
        }
    }
    EXPECT_EQ(fitText("Brevola", font, 14, 1), "");  // not even the ellipsis fits
}

}  // namespace engine::display
