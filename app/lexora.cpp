/*
 * Builds the dictionary's main window: a fixed-size layout of frames, boxes and buttons, then
 * helper objects that do the work behind them. The helpers share one look-up object (look_, either
 * the one the services hand in or the window's own), the error handler errors_ and the page zoom.
 * Each helper gets its widgets and callbacks when it is made, so the constructor's order matters:
 * layout, handlers, zoom, trail and wordbook, the user's dictionaries, full text, then entry page,
 * result list and handed-in look-ups. Most window methods only pass the call on to one of these
 * helpers. Most handlers, and the application-wide key and mouse filter, run their work under
 * errors_.Run.
 */
#include "app/lexora.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/CopyCommand.h"
#include "app/EntryPage.h"
#include "app/FullText.h"
#include "app/HandedIn.h"
#include "app/Images.h"
#include "app/PointerLookup.h"
#include "app/Pronunciation.h"
#include "app/RecordingPlayer.h"
#include "app/Remember.h"
#include "app/ResultList.h"
#include "app/SelectionPopup.h"
#include "app/SelectionTool.h"
#include "app/ShelfArticles.h"
#include "app/ShelfManager.h"
#include "app/Shortcut.h"
#include "app/Site.h"
#include "app/StartNumber.h"
#include "app/SuggestionList.h"
#include "app/ToolBar.h"
#include "app/Unit3.h"
#include "app/UserMemory.h"
#include "app/Wordbook.h"
#include "desktop/X11Time.h"
#include "search/Query.h"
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

// The user's dictionaries are indexed once the window is up and the first look-ups are done.
constexpr int kIndexAfterStartMs = 3000;

// Families are tried in order: the ones given, then the two appended fallbacks; the size is set in
// pixels, like the layout's coordinates.
QFont Font(const QStringList& families, int pixels) {
  QFont font;
  // Chinese fallbacks where the Windows faces are missing, so text never shows as boxes.
  QStringList all = families;
  all << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC");
  font.setFamilies(all);
  font.setPixelSize(pixels);
  return font;
}
// The two faces the layout uses: the sans-serif one for boxes, hints and the window, and the Song
// one for captions, links and buttons.
QFont SansSerif(int pixels) { return Font({QStringLiteral("MS Sans Serif")}, pixels); }
QFont Song(int pixels) { return Font({QStringLiteral("宋体"), QStringLiteral("SimSun")}, pixels); }

// The entry pages' base font; their style sheet leaves it to the entry view. A Latin font comes
// first: some CJK fonts lack the pinyin vowels with a caron, and Chinese falls back to the
// CJK fonts anyway.
QFont PageFont() {
  // Sized in points, unlike the pixel-sized fonts of the layout around the page.
  QFont font;
  font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("sans-serif")});
  font.setPointSizeF(10.5);
  return font;
}

// Both roles are set so that the colour holds for labels, which draw with WindowText, and for
// buttons and check boxes, which draw with ButtonText.
void SetColor(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::ButtonText, color);
  w->setPalette(p);
}
// The dark blue of the foot links, the prompt label and the find button.
const QColor kNavy(0, 0, 128);

// A clickable ui::TLabel whose clicked signal is connected in WireHandlers or SetUpShelf; the hand
// cursor marks it as a link.
ui::TLabel* LinkLabel(QWidget* parent, const QString& caption, const QFont& font) {
  auto* label = new ui::TLabel(caption, parent);
  label->setFont(font);
  SetColor(label, kNavy);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

// The links along the window's foot: the current word, about, home page.
void BuildLinks(Tflexora& w) {
  // All three sit on one line at y 528, below the frames that start at y 96 and are 425 high
  // (ending at 521); adjustSize fits each label to its caption.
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
  // The left column under the mode frame: the entry box at the top of GroupBox1 and the grid below
  // it.
  w.GroupBox1 = new QGroupBox(QStringLiteral("检索结果"), &w);
  w.GroupBox1->setGeometry(8, 96, 185, 425);
  // ClientDataSet1 is the grid's model; TResultList fills it and handles the grid's row clicks.
  w.ClientDataSet1 = new ui::TClientDataSet(&w);
  w.DBGridEh1 = new ui::TDBGridEh(w.GroupBox1);
  w.DBGridEh1->setGeometry(8, 50, 169, 365);
  w.DBGridEh1->setModel(w.ClientDataSet1);
  // The prompt starts as the box's text, not as a placeholder; Edit1Click clears it on the first
  // click.
  w.Edit1 = new ui::TEdit(QStringLiteral("请输入英语或汉字"), w.GroupBox1);
  w.Edit1->setGeometry(8, 24, 169, 24);
  w.Edit1->setToolTip(QStringLiteral("请输入英语或汉字"));
}

// The four quick-search modes in the frame "检索方式", word start chosen.
void BuildModeButtons(Tflexora& w) {
  // Each row gives where to store the button, its caption and its place. The radios are children
  // of the window, not of RadioGroup1, and are drawn over that frame's area at (8, 8).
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
  // Word start is the default; Button1Click reads the buttons in the order r1 to r4.
  w.r1->setChecked(true);
  // Only the selected mode button is a tab stop; Qt keeps that up once one of them has focus.
  for (QRadioButton* r : {w.r2, w.r3, w.r4}) r->setFocusPolicy(Qt::ClickFocus);
}

// The frame "快速检索": its box, the find button and the help link.
void BuildQuickSearch(Tflexora& w) {
  // Top right: the query box eso with its find button and the full-text switch; the help link sits
  // on the frame's top border at y 0.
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

// ownLook_ stays null when the services hand in a look-up; either way look_ points to a live
// look-up from here on.
Tflexora::Tflexora(const TServices& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      ownLook_(services.lookup != nullptr ? nullptr : std::make_unique<lookup::TLookup>()),
      look_(services.lookup != nullptr ? services.lookup : ownLook_.get()),
      errors_(*services.dialogs) {
  SpVoice1 = services_.speech;
  // The list reads the rows after its first screenful when they are wanted.
  look_->ListInParts(true);
  // BuildLayout comes first: WireHandlers connects the controls it makes, including selection_'s
  // ToolButton6.
  BuildLayout();
  WireHandlers();
  // Before what follows it: the wordbook's lists and the article frame read at its zoom.
  PageZoom = new ui::TPageZoom(services_.settingsFile, this);
  // remember_ must precede SetUpShelf, which calls its UseShelf and places the dictionary link
  // next to the wordbook link Label6 that remember_ supplies.
  remember_ = std::make_unique<app::TRemember>(
      app::TRemember::TWidgets{*this, *ToolBar1, *Label3, *Label2, *PageZoom, *Edit1, *DBGridEh1,
                               *Button1, *EmbeddedWB1},
      services_, errors_, *look_,
      [this](lookup::TLookedUp result, int mode) { Draw(std::move(result), mode); });
  ToolButton3 = remember_->BackButton();
  ToolButton4 = remember_->ForwardButton();
  ToolButton5 = remember_->StarButton();
  Label6 = remember_->WordbookLink();
  // Keys and the mouse's side buttons anywhere in the window, the boxes and the view included.
  qApp->installEventFilter(this);
  // SetUpShelf makes shelf_, recordings_ and articles_. The full text, the entry page and the
  // popups use them, so it runs before those.
  SetUpShelf();
  SetUpFullText();
  // The entry page and FullTextList already exist here; resultList_ needs both.
  entryPage_ = std::make_unique<app::TEntryPage>(*GroupBox2, *Label2, *look_, *articles_);
  resultList_ = std::make_unique<app::TResultList>(
      app::TResultList::TWidgets{*ClientDataSet1, *DBGridEh1, FullTextList}, *look_,
      *services_.dialogs, *entryPage_,
      app::TResultList::TSuggestions{[this](const QStringList& words) { OfferSuggestions(words); },
                                     [this] { CloseSuggestions(); }});
  handedIn_ = std::make_unique<app::THandedIn>(
      app::THandedIn::TWindow{[this] { BringToFront(); }, *Edit1, [this] { Edit1Change(); },
                              [this] { remember_->JoinTrail(); }},
      *look_, errors_);
  EmbeddedWB1->FollowZoom(PageZoom);
  ui::AddZoomKeys(*this, *PageZoom);
  // Last, so that every control of the layout is named, with the captions it starts with.
  ui::NameControls(*this);
  // FormCreate runs under the error handler, so a failure of the first look-up does not escape the
  // constructor.
  errors_.Run([this] { FormCreate(); });
  remember_->UpdateButtons();
}

// look_ may be the services' look-up, which outlives this window. It is detached only while it
// still reads this window's shelf; if it was given another shelf, that one is left alone.
Tflexora::~Tflexora() {
  // A look-up that outlives the window no longer asks its dictionaries.
  if (look_->Shelf() == shelf_.get()) look_->UseShelf(nullptr);
}

void Tflexora::BuildLayout() {
  setObjectName(QStringLiteral("flexora"));
  setWindowTitle(QStringLiteral("青禾英语词典 (英汉-汉英 双解词典)"));
  // The size is fixed at 694 by 547, because every control is placed at absolute coordinates
  // within it.
  setFixedSize(694, 547);
  // The flags list no maximize button.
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
  // Index 0 is the copy image and index 1 is the speaker; the tools table below picks images by
  // these indexes.
  ImageList1 = {app::CopyImage(), app::SpeakerImage()};
  // It straddles the group box's top border, right of the caption.
  ToolBar1 = new QToolBar(GroupBox2);
  // As wide as its buttons: each AddToolButton widens it.
  ToolBar1->setGeometry(218, -5, 0, 22);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setMovable(false);
  ToolBar1->setFocusPolicy(Qt::NoFocus);
  // ToolButton1 (speak, image 1) and ToolButton2 (copy, image 0), with left offsets 0 and 23.
  const struct {
    QToolButton** button;
    int image;
    const char16_t* hint;
    int left;
  } tools[] = {{&ToolButton1, 1, u"朗读单词", 0}, {&ToolButton2, 0, u"复制整个词条", 23}};
  for (const auto& t : tools) {
    *t.button = app::AddToolButton(*ToolBar1, ImageList1[static_cast<std::size_t>(t.image)],
                                   QString::fromUtf16(t.hint), t.left);
  }
  // selection_ is made here rather than in the constructor because WireHandlers needs its button,
  // ToolButton6.
  selection_ = std::make_unique<app::TSelectionTool>(
      *this, *ToolBar1, ShortcutAction, services_, errors_, *look_,
      app::TSelectionTool::TLinks{[this](const QString& text) { LookUpHandedIn(text); },
                                  [this] { LookUpAtPointer(); },
                                  [this](app::TSelectionPopup& popup) { FitPopup(popup); }});
  ToolButton6 = selection_->Button();
  // The entry view fills the frame below the tool bar, 8 pixels in from either side: 489 - 2 × 8 =
  // 473.
  EmbeddedWB1 = new ui::TEmbeddedWB(GroupBox2);
  EmbeddedWB1->setGeometry(8, 20, 473, 398);
  EmbeddedWB1->SetPageFont(PageFont());

  BuildModeButtons(*this);
  BuildQuickSearch(*this);

  // Tab order: grid, entry box, entry view, the four modes, query box, find button.
  setTabOrder(DBGridEh1, Edit1);
  setTabOrder(Edit1, EmbeddedWB1);
  setTabOrder(EmbeddedWB1, r1);
  setTabOrder(r1, r2);
  setTabOrder(r2, r3);
  setTabOrder(r3, r4);
  setTabOrder(r4, eso);
  setTabOrder(eso, Button1);
}

void Tflexora::WireHandlers() {
  // Every handler runs under the default error handler: no error crosses Qt's frames.
  const auto wire = [this](auto* sender, auto signal, void (Tflexora::*handler)()) {
    // The lambda keeps its own copy of the member pointer, and errors_ catches whatever the
    // handler raises.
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
      // FoldTarget gives a nonzero id only for a fold bar's link, and SoundTarget gives a
      // recording's id and name. Any other link text is taken as a word.
      errors_.Run([&] { articles_->ToggleFold(id); });
    } else if (const auto sound = shelf::SoundTarget(word)) {
      articles_->PlaySoundLink(sound->id, sound->name);
    } else {
      // Setting the text fires textChanged, so Edit1Change looks the word up just as typing would.
      Edit1->setText(word);
    }
  });
  // Enter in the query box runs the quick search; see esoKeyPress.
  connect(eso, &ui::TEdit::keyPressed, this,
          [this](char key) { errors_.Run([&] { esoKeyPress(key); }); });
}

void Tflexora::FormCreate() {
  // A missing marker file means a first run. The marker is written whatever the answer, so the
  // question is asked only once.
  if (!ui::FileExists(services_.markerPath)) {
    const int answer =
        services_.dialogs->MessageDlg(ui::Gbk("初次运行青禾英语词典,是否生成桌面快捷方式?"),
                                      ui::DialogType::Confirmation, ui::DialogButtons::YesNo);
    if (answer == ui::mrYes) CreateShortcut(services_.exePath, app::ApplicationTitle(), "", -1);
    ui::WriteFileBytes(services_.markerPath, "ok");
  }
  // The look-up is started before the first list is drawn.
  look_->Start();
  // A test may fix the start through services_.seed; otherwise app::DefaultSeed supplies it.
  std::uint32_t state = services_.seed ? services_.seed() : app::DefaultSeed();
  const std::uint32_t n = app::DrawStartNumber(state);
  // Lists up to 5000 entries after a drawn id. For example, n = 1200 gives "select * from enci
  // where id>1200 limit 5000", which is kept in startupStatement_.
  startupStatement_ = "select * from enci where id>" + std::to_string(n) + " limit 5000";
  showxx(startupStatement_, 1);
}

void Tflexora::Label3Click() {
  // The about window opens only if Form3 has been set; otherwise the link does nothing.
  if (Form3 != nullptr) Form3->ShowModal();
}

void Tflexora::Label4Click() { services_.urls->Open(app::HomePageAddress()); }

void Tflexora::Label5Click() {
  services_.dialogs->MessageDlg(
      ui::Gbk(
          "青禾英语词典为 英汉-汉英 双解词典 \r\n\r\n文本框内既可输入英语单词也可输入汉字！\r\n"),
      ui::DialogType::Information, ui::DialogButtons::OK);
}

void Tflexora::SetUpShelf() {
  shelf_ = std::make_unique<shelf::TShelf>(
      services_.settingsFile, std::filesystem::path(services_.cacheFolder.toStdString()),
      services_.openDictionary);
  // The look-up and the trail read the same shelf; the destructor detaches the look-up from it.
  look_->UseShelf(shelf_.get());
  remember_->UseShelf(shelf_.get());
  Label7 = new ui::TLabel(QStringLiteral("词典管理"), this);
  // It takes the about link's font and palette, so it matches the other foot links.
  Label7->setFont(Label3->font());
  Label7->setPalette(Label3->palette());
  Label7->setCursor(Qt::PointingHandCursor);
  Label7->adjustSize();
  // adjustSize runs before move so the width is known. The label ends 12 pixels left of Label6 on
  // the same line: for example, Label6 at x 600 with a width of 48 gives x 540.
  Label7->move(Label6->x() - 12 - Label7->width(), Label6->y());
  connect(Label7, &ui::TLabel::clicked, this, [this] { errors_.Run([this] { Label7Click(); }); });
  recordings_ =
      std::make_unique<app::TRecordingPlayer>(*shelf_, services_.sounds, services_.settingsFile);
  // The first callback shows a word from an article as if it were typed and joins the trail. The
  // second tells an open selection popup that dictionary parts for that sequence have arrived.
  articles_ = std::make_unique<app::TShelfArticles>(
      app::TShelfArticles::TWidgets{*GroupBox2, *EmbeddedWB1, *ToolButton1, *PageZoom, SpVoice1},
      services_, errors_, *look_, *shelf_, *recordings_,
      [this](const QString& word) {
        Edit1->setText(word);
        remember_->JoinTrail();
      },
      [this](std::uint64_t sequence) {
        if (app::TSelectionPopup* popup = selection_->Popup()) popup->UserPartsArrived(sequence);
      });
  DictStrip = articles_->Strip();
  SoundStatus = articles_->SoundStatus();
}

void Tflexora::SetUpFullText() {
  // It takes the grid's place in GroupBox1 and starts hidden; switching full text off hides it
  // again.
  FullTextList = new app::TFullTextList(GroupBox1);
  FullTextList->setGeometry(DBGridEh1->geometry());
  FullTextList->hide();
  // The working folder is the first place. A cache place is added only when a cache folder is set:
  // for example, "/c" gives "/c/fulltext".
  app::TFullText::TPlaces places{std::filesystem::current_path(), {}};
  if (!services_.cacheFolder.isEmpty())
    places.cache = std::filesystem::path(services_.cacheFolder.toStdString()) / "fulltext";
  fullText_ = std::make_unique<app::TFullText>(
      *look_, *shelf_, std::move(places), *services_.dialogs, *FullTextList,
      [this](lookup::TLookedUp result, const lookup::TFullTextRow& row) {
        Draw(std::move(result));
        // Our entry is brought to the block that matched.
        if (row.ours) app::ShowText(*EmbeddedWB1, row.text);
      });
  connect(FullTextBox, &QCheckBox::toggled, this, [this](bool on) {
    // Returning the void hide() call ends the handler. Switching on loads the library under the
    // error handler.
    if (!on) return FullTextList->hide();
    errors_.Run([this] { fullText_->Library(); });
  });
  // The indexing of the dictionaries switched on starts in the background after start-up.
  QTimer::singleShot(kIndexAfterStartMs, fullText_.get(), [this] {
    // fullText_ is the timer's context, so the call is dropped if fullText_ is gone. It also does
    // nothing without a cache folder or when no dictionary is enabled.
    const auto& items = shelf_->Items();
    if (services_.cacheFolder.isEmpty() ||
        std::none_of(items.begin(), items.end(), [](const auto& i) { return i.entry.enabled; }))
      return;
    errors_.Run([this] { fullText_->Library(); });
  });
}

void Tflexora::FitPopup(app::TSelectionPopup& popup) {
  // The popup reads at the main window's zoom, and its keys change it there too.
  popup.View->FollowZoom(PageZoom);
  popup.UserParts = [this](const std::string& title, const std::string& text) {
    return articles_->PopupUserParts(title, text);
  };
  // Parts that arrive late are fetched from the shelf by their pending number and rendered for the
  // popup's title.
  popup.ArrivedUserParts = [this](std::uint64_t pending, const std::string& title) {
    return articles_->PopupPartsOf(shelf_->Arrival(pending), title);
  };
  // Its failures are told in the popup, where the reader is, not in this window.
  popup.PlaySound = [this, shown = QPointer<app::TSelectionPopup>(&popup)](int source,
                                                                           const QString& name) {
    // shown is a guarded pointer, so a failure reported after the popup has closed is dropped.
    return recordings_->Play(source, name, [shown](const QString& why) {
      if (shown) shown->ShowSoundFailure(why);
    });
  };
  // The popup's view takes the same resource store as the main view.
  popup.View->Resources = EmbeddedWB1->Resources;
  ui::AddZoomKeys(popup, *PageZoom);
}

// A plain statement is wrapped as written and then filled like any other.
void Tflexora::showxx(const std::string& statement, int mode) {
  showxx(search::WrittenStatement(statement), mode);
}

void Tflexora::showxx(const search::TSearchStatement& statement, int mode) {
  resultList_->Fill(statement, mode);
}

void Tflexora::showeno(int mode) { resultList_->NoRows(mode); }

void Tflexora::DBGridEh1CellClick() { resultList_->RowClicked(); }

void Tflexora::Draw(lookup::TLookedUp result, int mode) {
  resultList_->Draw(std::move(result), mode);
}

void Tflexora::shownr(const std::string& statement) { Draw(look_->Show(statement)); }

void Tflexora::Label2Click() {
  services_.urls->Open(app::EntryPageAddress(look_->LookupState.CurrentWord));
}

// The full text hears of the typing first. The look-up's result is drawn in kSilent mode, whereas
// Button1Click uses kTell.
void Tflexora::Edit1Change() {
  fullText_->Typing();
  Draw(look_->Typed(Edit1->text()), lookup::kSilent);
}

void Tflexora::Edit1Click() {
  // The prompt goes with the first click; the change it makes finds an empty text.
  if (Edit1->text() == QStringLiteral("请输入英语或汉字")) Edit1->setText(QString());
}

// Only Enter acts: clicking Button1 runs Button1Click through its connected signal, under the
// error handler.
void Tflexora::esoKeyPress(char& Key) {
  if (Key == '\r') Button1->click();
}

// When full text is checked, it takes the query and the quick modes are not read.
void Tflexora::Button1Click() {
  if (FullTextBox->isChecked()) return fullText_->Search(eso->text());
  const std::pair<QRadioButton*, search::TQuickMode> modes[] = {{r1, search::TQuickMode::WordStart},
                                                                {r2, search::TQuickMode::WordEnd},
                                                                {r3, search::TQuickMode::Fuzzy},
                                                                {r4, search::TQuickMode::Exact}};
  // The first checked button, in the order r1 to r4, decides the mode.
  for (const auto& [button, mode] : modes) {
    if (button->isChecked()) return Draw(look_->Quick(eso->text(), mode), lookup::kTell);
  }
  // No mode chosen: the search term is set all the same.
  Draw(look_->Quick(eso->text(), std::nullopt), lookup::kTell);
}

void Tflexora::OfferSuggestions(const QStringList& words) {
  // The list is made only when there is something to offer. An empty offer is ignored while no
  // list exists, but an existing list is given it.
  if (SuggestionList1 == nullptr) {
    if (words.isEmpty()) return;
    // Made on first use, after the box's own handler is wired: that one runs first.
    SuggestionList1 = new app::TSuggestionList(
        this, Edit1, [this](const QString& word) { Edit1->setText(word); });
  }
  SuggestionList1->Offer(words);
}

void Tflexora::CloseSuggestions() {
  // There is nothing to hide before the list first exists.
  if (SuggestionList1 != nullptr) SuggestionList1->hide();
}

void Tflexora::ToolButton1Click() { app::SpeakEntry(*look_, *recordings_, SpVoice1); }

void Tflexora::ToolButton2Click() {
  app::CopyEntry(*EmbeddedWB1, services_.clipboard, *services_.dialogs);
}

bool Tflexora::CreateShortcut(const std::string& target, const std::string& linkName,
                              const std::string& directory, int folder) {
  return app::CreateShortcut(services_.links, target, linkName, directory, folder);
}

void Tflexora::ToolButton6Click() { selection_->Toggle(); }

void Tflexora::SelectionChanged(const QString& selection) {
  selection_->SelectionChanged(selection);
}

void Tflexora::LookUpSelection() { selection_->LookUpSelection(); }

app::TSelectionPopup* Tflexora::Popup() const { return selection_->Popup(); }

app::TPointerLookup& Tflexora::PointerLook() {
  // Made on first use and owned by the window as its Qt parent. Its popups come from selection_'s
  // MakePopup.
  if (pointer_ == nullptr) {
    pointer_ = new app::TPointerLookup(
        [this]() -> app::TSelectionPopup& { return selection_->MakePopup(); }, this);
  }
  return *pointer_;
}

void Tflexora::LookUpAtPointer() { PointerLook().AtPointer(); }

void Tflexora::LookUpInPicture(const QByteArray& bytes) { PointerLook().InPicture(bytes); }

void Tflexora::LookUpClipboardPicture() { PointerLook().InClipboard(*services_.clipboard); }

void Tflexora::LookUpScreenshot() {
  // The window is handed over only while it is visible; otherwise null is passed.
  PointerLook().InScreenshot(services_.screenshot, isVisible() ? this : nullptr);
}

void Tflexora::LookUpHandedIn(const QString& handedIn) { handedIn_->LookUp(handedIn); }

void Tflexora::BringToFront() {
  // Clears only the minimized bit, keeping the window's other states, and adds the active flag.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  // Asked from outside, the last event the window saw may be long past.
  ui::CatchUpWithServerTime(*this);
  activateWindow();
}

void Tflexora::ToolButton3Click() { remember_->Back(); }

void Tflexora::ToolButton4Click() { remember_->Forward(); }

void Tflexora::ToolButton5Click() { remember_->Star(); }

void Tflexora::Label6Click() { remember_->OpenWordbook(); }

app::TMemory& Tflexora::Memory() { return remember_->Memory(); }

app::TWordbookForm* Tflexora::Wordbook() const { return remember_->Wordbook(); }

app::TWordbookLinks Tflexora::WordbookLinks() { return remember_->WordbookLinks(); }

QTimer* Tflexora::TypingTimer() const { return remember_->TypingTimer(); }

void Tflexora::Label7Click() {
  // The manager is made once and kept. Its index status and indexing controls call into the full
  // text, and StatusChanged refreshes it for as long as the manager lives.
  if (manager_ == nullptr) {
    manager_ =
        std::make_unique<app::TShelfManagerForm>(*shelf_, *recordings_, services_.files, errors_);
    manager_->FollowIndexStatus(
        [this](const QString& file) { return FullText().StatusText(file); });
    manager_->ControlIndexing(
        [this](const QString& file) { return FullText().Indexing(file); },
        [this](const QString& file, bool stop) { FullText().StopIndexing(file, stop); });
    connect(&FullText(), &app::TFullText::StatusChanged, manager_.get(),
            &app::TShelfManagerForm::RefreshIndexStatus);
  }
  manager_->ShowAndRaise();
}

ui::TArticleView* Tflexora::ArticleView() const { return articles_->ArticleView(); }

// Installed on the whole application, so it sees key and mouse presses for every widget before
// that widget does.
bool Tflexora::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only widgets inside this window are handled; popups and other top-level windows keep their
  // keys.
  if (widget == nullptr || widget->window() != this) return false;
  std::function<void()> handler;
  // Back and forward are shared by the keys and the mouse's side buttons.
  const auto back = [this] { remember_->Back(); };
  const auto forward = [this] { remember_->Forward(); };
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out, so Alt with a keypad arrow counts as well.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::AltModifier && key->key() == Qt::Key_Left) handler = back;
    if (mods == Qt::AltModifier && key->key() == Qt::Key_Right) handler = forward;
    if (mods == Qt::AltModifier && key->key() == Qt::Key_Down)
      handler = [this] { articles_->NextDictionary(); };
    if (mods == Qt::AltModifier && key->key() == Qt::Key_Up)
      handler = [this] { articles_->PreviousDictionary(); };
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_D)
      handler = [this] { remember_->Star(); };
    // The dedicated back and forward keys act whatever the modifiers are.
    if (key->key() == Qt::Key_Back) handler = back;
    if (key->key() == Qt::Key_Forward) handler = forward;
  } else {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::BackButton) handler = back;
    if (mouse->button() == Qt::ForwardButton) handler = forward;
  }
  // Returning true consumes the event: for example, Alt+Left in Edit1 goes back in the trail and
  // never reaches the line edit.
  if (!handler) return false;
  errors_.Run(handler);
  return true;
}
