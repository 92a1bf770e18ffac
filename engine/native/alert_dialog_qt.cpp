/*
 * Builds and paints a frameless alert window with a drawn title bar, a wrapped message and a set
 * of buttons. The constructor creates the widgets; placeOver() then picks the width, the button
 * direction and the height, and centres the window. A click records the 1-based button index and
 * accepts the dialog.
 */
#include "engine/native/detail/alert_dialog_qt.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace engine::native {

namespace {

constexpr int kPadding = 18;
constexpr int kTitleHeight = 34;

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

AlertDialog::AlertDialog(QWidget* window, const std::string& title, const std::string& text,
                         const std::vector<std::string>& buttons)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint), title_(qs(title)) {
    setWindowTitle(qs(title.empty() ? text : title));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("alert"));

    auto* column = new QVBoxLayout(this);
    // The title bar is painted, not laid out, so the top margin keeps the message clear of it: 34
    // + 18 - 6 = 46 pixels with a title, 18 without.
    column->setContentsMargins(kPadding, title.empty() ? kPadding : kTitleHeight + kPadding - 6, kPadding, kPadding);
    column->setSpacing(kPadding);

    auto* message = new QLabel(qs(text), this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(message, 1);

    // Side by side when they fit (placeOver decides), the first one the default.
    buttonRow_ = new QBoxLayout(QBoxLayout::RightToLeft);
    buttonRow_->setSpacing(8);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* b = new QPushButton(qs(buttons[i]), this);
        b->setMinimumWidth(84);
        b->setAutoDefault(i == 0);
        b->setDefault(i == 0);
        const int index = static_cast<int>(i) + 1;
        connect(b, &QPushButton::clicked, this, [this, index] {
            // Set before accept(), whose finished signal is where the answer gets read.
            answer_ = index;
            accept();
        });
        buttons_.emplace_back(b);
    }
    // Right to left: the first button ends up at the right end, where a desktop puts the main answer.
    for (const auto& b : buttons_) buttonRow_->addWidget(b);
    buttonRow_->addStretch(1);
    column->addLayout(buttonRow_);
}

QAbstractButton* AlertDialog::button(int index) const {
    // Indexes start at 1, so 0 (cancelled) gives null, as does one past the last button.
    if (index < 1 || index > static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[index - 1].data();
}

void AlertDialog::placeOver(const QWidget* window) {
    int width = 400;
    QRect frame;
    if (window) {
        frame = window->frameGeometry();
        // Four fifths of the window, within limits: 500 gives 400, 320 gives 280 (not 256), 600
        // gives 460 (not 480).
        width = std::clamp(window->width() * 4 / 5, 280, 460);
    }
    // Buttons that do not fit side by side are stacked, full width.
    int needed = 0;
    for (const auto& b : buttons_)
        if (b) needed += std::max(b->sizeHint().width(), b->minimumWidth()) + buttonRow_->spacing();
    // At width 280 there are 244 pixels inside the margins: two buttons of 84 need 2 * (84 + 8) =
    // 184 and stay side by side, three need 276 and are stacked, the first on top.
    const bool stacked = needed > width - 2 * kPadding;
    buttonRow_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::RightToLeft);
    setFixedWidth(width);
    // Comes after the direction and width are set, since the wrapped message and the stacking both
    // change the height.
    setFixedHeight(layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height());
    if (window) move(frame.center() - QPoint(width / 2, height() / 2));
}

void AlertDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.window());
    if (!title_.isEmpty()) {
        QRect bar(0, 0, width(), kTitleHeight);
        p.fillRect(bar, pal.color(QPalette::Window).darker(112));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(bar.bottomLeft(), bar.bottomRight());
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(pal.color(QPalette::WindowText));
        const QRect textArea = bar.adjusted(kPadding, 0, -kPadding, 0);
        // A title too long for the bar is cut with an ellipsis.
        p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(title_, Qt::ElideRight, textArea.width()));
    }
    p.setPen(pal.color(QPalette::Shadow));
    // A one-pixel outline reaches one pixel past its rectangle at the right and bottom; without
    // the shrink those edges would be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace engine::native
