#pragma once

// The copy command (复制整个词条): the whole entry page onto the clipboard.

namespace ui {
class IClipboard;
class IDialogs;
class TEmbeddedWB;
}  // namespace ui

namespace app {

// Copies what view shows and says so; clipboard null: there is none to copy to.
void CopyEntry(ui::TEmbeddedWB& view, ui::IClipboard* clipboard, ui::IDialogs& dialogs);

}  // namespace app
