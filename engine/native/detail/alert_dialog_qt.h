#pragma once
// Private to the engine: the desktop's alert window. A frameless dialog that
// draws its own title bar and border, so it looks the same on a bare X server
// (no window manager to decorate it) as under a desktop; it is window-modal
// to the app's window and kept centred on it.
#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

class QAbstractButton;
class QBoxLayout;

namespace engine::native {

class AlertDialog : public QDialog {
public:
    AlertDialog(QWidget* window, const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons);

    // The 1-based button that closed it; 0 when it closed without one.
    int answer() const { return answer_; }
    QAbstractButton* button(int index) const;  // 1-based; nullptr when there is none
    // Sizes the dialog for `window` and centres it on the window's frame.
    void placeOver(const QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QBoxLayout* buttonRow_ = nullptr;
    std::vector<QPointer<QAbstractButton>> buttons_;
    int answer_ = 0;
};

}  // namespace engine::native
