#include "app/lexora.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "app/FullText.h"
#include "app/Images.h"
#include "app/RecordingPlayer.h"
#include "app/SelectionPopup.h"
#include "app/ShelfManager.h"
#include "app/Site.h"
#include "app/StartNumber.h"
#include "app/Unit3.h"
#include "app/UserMemory.h"
#include "app/Wordbook.h"
#include "shelf/ArticleSection.h"
#include "shelf/Shelf.h"
#include "ui/Accessible.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"
#include "ui/Files.h"
#include "ui/Gbk.h"
#include "ui/PageZoom.h"

namespace {

QFont Font(const QStringList& families, int pixels) {
  QFont font;
  // Chinese fallbacks where the Windows faces are missing, so text never shows as boxes.
  QStringList all = families;
  all << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC");
  font.setFamilies(all);
  font.setPixelSize(pixels);
  return font;
}
QFont SansSerif(int pixels) { return Font({QStringLiteral("MS Sans Serif")}, pixels); }
QFont Song(int pixels) { return Font({QStringLiteral("宋体"), QStringLiteral("SimSun")}, pixels); }

// The entry pages' base font; their style sheet leaves it to the entry view. A Latin font comes
// first: some CJK fonts lack the pinyin vowels with a caron, and Chinese falls back to the
// CJK fonts anyway.
QFont PageFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("sans-serif")});
  font.setPointSizeF(10.5);
  return font;
}

void SetColor(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::ButtonText, color);
  w->setPalette(p);
}
const QColor kNavy(0, 0, 128);

ui::TLabel* LinkLabel(QWidget* parent, const QString& caption, const QFont& font) {
  auto* label = new ui::TLabel(caption, parent);
  label->setFont(font);
  SetColor(label, kNavy);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

// The links along the window's foot: the current word, about, home page.
void BuildLinks(Tflexora& w) {
  w.Label2 = LinkLabel(&w, QStringLiteral("当前单词："), Song(13));
  w.Label2->move(14, 528);
  w.Label2->adjustSize();
  w.Label3 = LinkLabel(&w, QStringLiteral("关于青禾词典"), Song(13));
  w.Label3->move(534, 528);
  w.Label3->adjustSize();
  w.Label4 = LinkLabel(&w, QStringLiteral("官方主页"), Song(13));
  w.Label4->move(630, 528);
  w.Label4->adjustSize();
}

// The frame "检索结果": the search box over the result list.
void BuildResultList(Tflexora& w) {
  w.GroupBox1 = new QGroupBox(QStringLiteral("检索结果"), &w);
  w.GroupBox1->setGeometry(8, 96, 185, 425);
  w.ClientDataSet1 = new ui::TClientDataSet(&w);
  w.DBGridEh1 = new ui::TDBGridEh(w.GroupBox1);
  w.DBGridEh1->setGeometry(8, 50, 169, 365);
  w.DBGridEh1->setModel(w.ClientDataSet1);
  w.Edit1 = new ui::TEdit(QStringLiteral("请输入英语或汉字"), w.GroupBox1);
  w.Edit1->setGeometry(8, 24, 169, 24);
  w.Edit1->setToolTip(QStringLiteral("请输入英语或汉字"));
}

// The four quick-search modes in the frame "检索方式", word start chosen.
void BuildModeButtons(Tflexora& w) {
  const struct {
    QRadioButton** button;
    const char16_t* caption;
    int left, top;
  } radios[] = {{&w.r1, u"词首", 40, 32},
                {&w.r2, u"词尾", 112, 32},
                {&w.r3, u"模糊", 112, 60},
                {&w.r4, u"精确", 40, 60}};
  for (const auto& r : radios) {
    *r.button = new QRadioButton(QString::fromUtf16(r.caption), &w);
    (*r.button)->setGeometry(r.left, r.top, 57, 18);
    (*r.button)->setFont(Song(13));
  }
  w.r1->setChecked(true);
  // Only the selected mode button is a tab stop; Qt keeps that up once one of them has focus.
  for (QRadioButton* r : {w.r2, w.r3, w.r4}) r->setFocusPolicy(Qt::ClickFocus);
}

// The frame "快速检索": its box, the find button and the help link.
void BuildQuickSearch(Tflexora& w) {
  w.GroupBox3 = new QGroupBox(QStringLiteral("快速检索"), &w);
  w.GroupBox3->setGeometry(200, 8, 489, 81);
  w.Label1 = new QLabel(QStringLiteral("请输入："), w.GroupBox3);
  w.Label1->setGeometry(24, 36, 76, 19);
  w.Label1->setFont(Song(19));
  SetColor(w.Label1, kNavy);
  w.Label5 = new ui::TLabel(QStringLiteral("使用说明"), w.GroupBox3);
  w.Label5->setGeometry(160, 0, 57, 16);
  w.Label5->setFont(SansSerif(11));
  w.Label5->setCursor(Qt::PointingHandCursor);
  w.eso = new ui::TEdit(w.GroupBox3);
  w.eso->setGeometry(104, 32, 209, 28);
  w.eso->setFont(SansSerif(16));
  w.eso->setToolTip(QStringLiteral("请输入英语或汉语"));
  w.Button1 = new QPushButton(QStringLiteral("查找"), w.GroupBox3);
  w.Button1->setGeometry(336, 26, 81, 38);
  w.Button1->setFont(Song(16));
  SetColor(w.Button1, kNavy);
  w.FullTextBox = new QCheckBox(QStringLiteral("全文"), w.GroupBox3);
  w.FullTextBox->setGeometry(426, 36, 58, 18);
  w.FullTextBox->setFont(Song(13));
  w.FullTextBox->setToolTip(QStringLiteral("在例句和释义中查找（也查启用的用户词典）"));
}

}  // namespace

Tflexora::Tflexora(const TServices& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      ownLook_(services.lookup != nullptr ? nullptr : std::make_unique<lookup::TLookup>()),
      look_(services.lookup != nullptr ? services.lookup : ownLook_.get()),
      errors_(*services.dialogs) {
  SpVoice1 = services_.speech;
  // The list reads the rows after its first screenful when they are wanted.
  look_->ListInParts(true);
  BuildLayout();
  WireHandlers();
  SetUpMemory();
  SetUpShelf();
  SetUpFullText();
  PageZoom = new ui::TPageZoom(services_.settingsFile, this);
  EmbeddedWB1->FollowZoom(PageZoom);
  ui::AddZoomKeys(*this, *PageZoom);
  // Last, so that every control of the layout is named, with the captions it starts with.
  ui::NameControls(*this);
  errors_.Run([this] { FormCreate(); });
  UpdateMemoryButtons();
}

Tflexora::~Tflexora() {
  // A look-up that outlives the window no longer asks its dictionaries.
  if (look_->Shelf() == shelf_.get()) look_->UseShelf(nullptr);
}

void Tflexora::BuildLayout() {
  setObjectName(QStringLiteral("flexora"));
  setWindowTitle(QStringLiteral("青禾英语词典 (英汉-汉英 双解词典)"));
  setFixedSize(694, 547);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(SansSerif(13));

  BuildLinks(*this);
  RadioGroup1 = new QGroupBox(QStringLiteral("检索方式"), this);
  RadioGroup1->setGeometry(8, 8, 185, 81);
  BuildResultList(*this);

  GroupBox2 = new ui::TGroupBox(QStringLiteral("英语单词"), this);
  GroupBox2->setGeometry(200, 96, 489, 425);
  ImageList1 = {app::CopyImage(), app::SpeakerImage()};
  // It straddles the group box's top border, right of the caption.
  ToolBar1 = new QToolBar(GroupBox2);
  // As wide as its buttons: each AddToolButton widens it.
  ToolBar1->setGeometry(218, -5, 0, 22);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setMovable(false);
  ToolBar1->setFocusPolicy(Qt::NoFocus);
  const struct {
    QToolButton** button;
    int image;
    const char16_t* hint;
    int left;
  } tools[] = {{&ToolButton1, 1, u"朗读单词", 0}, {&ToolButton2, 0, u"复制整个词条", 23}};
  for (const auto& t : tools) {
    *t.button = AddToolButton(ImageList1[static_cast<std::size_t>(t.image)],
                              QString::fromUtf16(t.hint), t.left);
  }
  BuildSelectionTool();
  EmbeddedWB1 = new ui::TEmbeddedWB(GroupBox2);
  EmbeddedWB1->setGeometry(8, 20, 473, 398);
  EmbeddedWB1->SetPageFont(PageFont());

  BuildModeButtons(*this);
  BuildQuickSearch(*this);

  setTabOrder(DBGridEh1, Edit1);
  setTabOrder(Edit1, EmbeddedWB1);
  setTabOrder(EmbeddedWB1, r1);
  setTabOrder(r1, r2);
  setTabOrder(r2, r3);
  setTabOrder(r3, r4);
  setTabOrder(r4, eso);
  setTabOrder(eso, Button1);
}

QToolButton* Tflexora::AddToolButton(const QIcon& icon, const QString& hint, int left) {
  auto* button = new QToolButton(ToolBar1);
  button->setIcon(icon);
  button->setIconSize(QSize(16, 16));
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(hint);
  button->setGeometry(left, 0, 23, 22);
  ToolBar1->resize(std::max(ToolBar1->width(), left + 23), ToolBar1->height());
  return button;
}

void Tflexora::WireHandlers() {
  // Every handler runs under the default error handler: no error crosses Qt's frames.
  const auto wire = [this](auto* sender, auto signal, void (Tflexora::*handler)()) {
    connect(sender, signal, this, [this, handler] { errors_.Run([&] { (this->*handler)(); }); });
  };
  wire(Edit1, &QLineEdit::textChanged, &Tflexora::Edit1Change);
  wire(Edit1, &ui::TEdit::clicked, &Tflexora::Edit1Click);
  wire(Button1, &QPushButton::clicked, &Tflexora::Button1Click);
  wire(DBGridEh1, &QAbstractItemView::clicked, &Tflexora::DBGridEh1CellClick);
  wire(ToolButton1, &QToolButton::clicked, &Tflexora::ToolButton1Click);
  wire(ToolButton2, &QToolButton::clicked, &Tflexora::ToolButton2Click);
  wire(ToolButton6, &QToolButton::clicked, &Tflexora::ToolButton6Click);
  wire(Label2, &ui::TLabel::clicked, &Tflexora::Label2Click);
  wire(Label3, &ui::TLabel::clicked, &Tflexora::Label3Click);
  wire(Label4, &ui::TLabel::clicked, &Tflexora::Label4Click);
  wire(Label5, &ui::TLabel::clicked, &Tflexora::Label5Click);
  // A word-form or traditional-form link in an entry looks its word up as if it were typed.
  connect(EmbeddedWB1, &ui::TEmbeddedWB::WordLinkClicked, this, [this](const QString& word) {
    // The bars over the user's dictionaries fold them away and back.
    if (const int id = shelf::FoldTarget(word)) {
      errors_.Run([&] { ToggleFold(id); });
    } else if (const auto sound = shelf::SoundTarget(word)) {
      PlaySoundLink(sound->id, sound->name);
    } else {
      Edit1->setText(word);
    }
  });
  connect(eso, &ui::TEdit::keyPressed, this,
          [this](char key) { errors_.Run([&] { esoKeyPress(key); }); });
}

void Tflexora::FormCreate() {
  if (!ui::FileExists(services_.markerPath)) {
    const int answer =
        services_.dialogs->MessageDlg(ui::Gbk("初次运行青禾英语词典,是否生成桌面快捷方式?"),
                                      ui::DialogType::Confirmation, ui::DialogButtons::YesNo);
    if (answer == ui::mrYes) CreateShortcut(services_.exePath, ui::Gbk("青禾英语词典"), "", -1);
    ui::WriteFileBytes(services_.markerPath, "ok");
  }
  look_->Start();
  std::uint32_t state = services_.seed ? services_.seed() : app::DefaultSeed();
  const std::uint32_t n = app::DrawStartNumber(state);
  startupStatement_ = "select * from enci where id>" + std::to_string(n) + " limit 5000";
  showxx(startupStatement_, 1);
}

void Tflexora::Label3Click() {
  if (Form3 != nullptr) Form3->ShowModal();
}

void Tflexora::Label4Click() { services_.urls->Open(app::HomePageAddress()); }

void Tflexora::Label5Click() {
  services_.dialogs->MessageDlg(
      ui::Gbk(
          "青禾英语词典为 英汉-汉英 双解词典 \r\n\r\n文本框内既可输入英语单词也可输入汉字！\r\n"),
      ui::DialogType::Information, ui::DialogButtons::OK);
}
