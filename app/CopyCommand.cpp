/*
 * Selects all of the view's page, copies it to the clipboard and confirms in a box; a null
 * clipboard throws before the view is touched.
 */
#include "app/CopyCommand.h"

#include "ui/EmbeddedWB.h"
#include "ui/Gbk.h"
#include "ui/Ports.h"

namespace app {

void CopyEntry(ui::TEmbeddedWB& view, ui::IClipboard* clipboard, ui::IDialogs& dialogs) {
  if (clipboard == nullptr) throw ui::EPlatformError("No clipboard is available");
  view.ExecSelectAll();
  view.ExecCopy(*clipboard);
  dialogs.MessageDlg(ui::Gbk("已经成功复制到剪贴板！发给你的好友吧"), ui::DialogType::Information,
                     ui::DialogButtons::OK);
}

}  // namespace app
