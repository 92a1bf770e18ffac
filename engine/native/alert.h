#pragma once
// Platform alerts: a title, a text and a row of buttons, answered later.

#include <functional>
#include <string>
#include <vector>

namespace engine::native {

using AlertId = int;

struct AlertResult {
    AlertId id = 0;
    int index = 0;           // 1-based button that was pressed; 0 when cancelled
    bool cancelled = false;  // closed without a button (cancelAlert, the window closed)
};

using AlertListener = std::function<void(const AlertResult&)>;

// Shows an alert and returns its id (never 0). The listener runs once, when a
// button is pressed or the alert is cancelled; the alert is then gone.
AlertId showAlert(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                  AlertListener listener = {});
// Closes an open alert; its listener gets `cancelled`. False when it is not open.
bool cancelAlert(AlertId id);
bool isAlertOpen(AlertId id);

}  // namespace engine::native
