/*
 * Builds the main window and the small tool windows, and holds the registry that owns them.
 * Vorlan(), Selem(), Stipo() and misco() make a form on first use, enter it in the registry and
 * bind its handlers; the main window then also runs Form_Load. Placed controls of the main window
 * are kept as fractions of the client area: place stores them, box reads them back in scale units
 * and apply_box turns them into pixels. At the end of a run, delete_working_files removes the
 * run's files and the unload functions take the forms down.
 */
#include "forms/forms.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "frame/errors.h"
#include "forms/designed_captions.h"
#include "forms/form_registry.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "forms/option_panels.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace forms {

using namespace frame;

// ---------------------------------------------------------------- registry

namespace detail {
// New forms go to the end, so the list is in load order. Adding one may move the entries, so keep
// no reference to a LoadedForm; the widgets themselves stay where they are.
std::vector<LoadedForm>& loaded() {
  static std::vector<LoadedForm> forms;
  return forms;
}
// Gives a pointer that the registry still owns, or null when the form is not loaded. It dangles
// once the form is unloaded.
QWidget* find_form(const std::string& name) {
  for (auto& f : loaded()) {
    if (f.name == name) return f.form.get();
  }
  return nullptr;
}
namespace {
std::map<std::string, Binder>& binders() {
  // A static inside the function exists from the first call on, so binders can be registered
  // during program start whatever the order in which files are initialised.
  static std::map<std::string, Binder> all;
  return all;
}
}  // namespace
// A second binder under the same name replaces the first. A form that is already made is not bound
// again.
void set_binder(const std::string& name, Binder binder) { binders()[name] = std::move(binder); }
void bind(const std::string& name, QWidget& form) {
  // A form without a binder is left as it is. An empty function is passed over too, since calling
  // it would throw.
  if (auto it = binders().find(name); it != binders().end() && it->second) it->second(form);
}
}  // namespace detail

namespace {
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The message list is laid over the top rows of the command panel, where a
// confirmation leaves its buttons in the last row: while it is shown, its
// bottom stays above the first shown panel button under its top, as long as
// that leaves it two lines; its laid-out height comes back when the buttons
// go.
class MessageListOffButtons : public QObject {
 public:
  // The form is the parent and deletes this object. The message list and the uno buttons must
  // already exist, as the filter is installed on them here.
  explicit MessageListOffButtons(VorlanForm& v) : QObject(&v), v_(v) {
    v.masinfo->installEventFilter(this);
    for (const auto& [i, b] : v.uno) b->installEventFilter(this);
  }
  // no trap: layout only
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Takes the list's height as the laid-out one, except while fit() itself is resizing.
    // Otherwise the shortened height would be recorded and the list could not grow back.
    const QEvent::Type type = event->type();
    if (watched == v_.masinfo && !busy_ && (type == QEvent::Resize || type == QEvent::Move))
      laid_height_ = v_.masinfo->height();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Resize || type == QEvent::Move) {
      // Waits for the event loop, so that a burst of shows, hides and moves leads to one fit, made
      // when the layout has settled.
      if (!pending_) QTimer::singleShot(0, this, [this] { fit(); });
      pending_ = true;
    }
    // The events are only watched; the controls still receive them.
    return false;
  }

 private:
  void fit() {
    pending_ = false;
    QListWidget* list = v_.masinfo;
    // The laid-out height stays 0 until the list has been moved or resized for the first time.
    if (list->isHidden() || !list->parentWidget() || laid_height_ <= 0) return;
    // Measured from the laid-out height, not the present one, so a list shortened earlier can
    // become longer again.
    const QRect r(list->pos(), QSize(list->width(), laid_height_));
    int bottom = r.bottom();
    for (const auto& [i, b] : v_.uno) {
      // isHidden() tells only of the widget's own flag, so the frame that holds the button is
      // asked separately. Button 0 never counts.
      if (i == 0 || b->isHidden() || !b->parentWidget() || b->parentWidget()->isHidden()) continue;
      // The buttons lie in another frame, so their corner is mapped into the coordinates of the
      // list's parent before the two are compared.
      const QRect g(b->mapTo(list->parentWidget(), QPoint(0, 0)), b->size());
      // Each button that overlaps moves the bottom up, so the topmost one decides. With the list
      // at 100 and 200 high, bottom starts at 299; buttons at 250 and 220 bring it to 249 and then
      // 219, which leaves a height of 120.
      if (g.top() > r.top() && g.top() <= bottom && g.left() <= r.right() && g.right() >= r.left())
        bottom = g.top() - 1;
    }
    // Two text lines and the frame: with a 16-pixel font and a frame of 1 this is 34. If less is
    // left, the list takes its full laid-out height and covers the buttons.
    const int least = 2 * list->fontMetrics().height() + 2 * list->frameWidth();
    const int height = bottom - r.top() + 1 >= least ? bottom - r.top() + 1 : laid_height_;
    // Also ends the cycle: the resize below queues one more fit, which finds the height right and
    // stops here.
    if (height == list->height()) return;
    busy_ = true;
    list->resize(r.width(), height);
    busy_ = false;
  }

  VorlanForm& v_;
  // The height last given from outside, never the one that fit() sets.
  int laid_height_ = 0;
  // busy_ is true during fit()'s own resize; pending_ is true while a fit is queued.
  bool busy_ = false, pending_ = false;
};
}  // namespace

void name_control(QObject* control, const char* name, int index) {
  control->setObjectName(q(name));
  // Members of a control array carry their index as a property; with the default negative index a
  // single control has no such property.
  if (index >= 0) control->setProperty("Index", index);
}

// Among plain widgets only a top-level window counts, although caption_of and set_caption handle
// the window title of a child widget too.
bool has_caption(const QObject* c) {
  return qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLabel*>(c) ||
         qobject_cast<const QGroupBox*>(c) || qobject_cast<const QAction*>(c) || qobject_cast<const QMenu*>(c) ||
         (c->isWidgetType() && static_cast<const QWidget*>(c)->isWindow());
}

Bytes caption_of(const QObject* c) {
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) return rt::from_qstring(b->text());
  if (auto* l = qobject_cast<const QLabel*>(c)) return rt::from_qstring(l->text());
  if (auto* g = qobject_cast<const QGroupBox*>(c)) return rt::from_qstring(g->title());
  if (auto* a = qobject_cast<const QAction*>(c)) return a->isSeparator() ? Bytes("-") : rt::from_qstring(a->text());
  // A menu is a widget as well, so it must be tested before the window title below; otherwise its
  // title would not be read. set_caption keeps the same order.
  if (auto* m = qobject_cast<const QMenu*>(c)) return rt::from_qstring(m->title());
  if (c->isWidgetType()) return rt::from_qstring(static_cast<const QWidget*>(c)->windowTitle());
  return {};
}

void set_caption(QObject* c, const Bytes& caption) {
  // An object of none of these kinds that is not a widget either is passed over without an error.
  const QString s = rt::to_qstring(caption);
  if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setText(s);
  else if (auto* l = qobject_cast<QLabel*>(c)) l->setText(s);
  else if (auto* g = qobject_cast<QGroupBox*>(c)) g->setTitle(s);
  else if (auto* a = qobject_cast<QAction*>(c)) a->setText(s);
  else if (auto* m = qobject_cast<QMenu*>(c)) m->setTitle(s);
  else if (c->isWidgetType()) static_cast<QWidget*>(c)->setWindowTitle(s);
}

// ---------------------------------------------------------------- Vorlan

VorlanForm::VorlanForm() {
  // Qt puts a newer sibling above an older one, so the order of creation below also decides which
  // control covers which.
  setObjectName("Vorlan");
  own_shown_windows(*this);
  auto* central = new QWidget(this);
  setCentralWidget(central);
  QWidget* c = central;

  // Creation order is the control order that the caption list writes.
  tbToolBar = new QToolBar(c);
  name_control(tbToolBar, "tbToolBar");
  // New, Open, Save, Print, Help, What's This and Delete, with separators at
  // 4, 6, 8 and 10: the sets and the load step name the buttons by position.
  const char* const tools[] = {"Nuevo", "Abrir", "Guardar", nullptr, "Imprimir", nullptr,
                               "Ayuda", nullptr, "Ayuda ¿Qué es esto?", nullptr, "Eliminar"};
  // Buttons count from 1 and the array from 0. A null entry makes a separator that uses up a
  // number: tools[3] is null, so tbButtons[4] is a separator and "Imprimir" is button 5.
  for (int i = 1; i <= 11; ++i) {
    if (!tools[i - 1]) {
      tbButtons[i] = tbToolBar->addSeparator();
      continue;
    }
    tbButtons[i] = tbToolBar->addAction(q(tools[i - 1]));
    tbButtons[i]->setToolTip(q(tools[i - 1]));
  }

  Frame1 = new QFrame(c);
  name_control(Frame1, "Frame1");
  Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
  for (int i = 0; i <= 18; ++i) {
    uno[i] = new QPushButton(Frame1);
    name_control(uno[i], "uno", i);
    // Long confirmation captions ("Terminar la selección") go on two lines.
    set_wrapped_caption(uno[i], QString());
  }
  // Element 0 exists but stays out of sight; MessageListOffButtons relies on skipping it.
  uno[0]->hide();

  Frame4 = new QFrame(c);
  name_control(Frame4, "Frame4");
  Frame4->setFrameStyle(QFrame::Box | QFrame::Plain);
  Frame4->hide();
  for (int i = 0; i <= 48; ++i) {
    dos[i] = new QPushButton(Frame4);
    name_control(dos[i], "dos", i);
    dos[i]->setAutoFillBackground(true);
    // Makes the buttons receive mouse moves while no mouse button is held down.
    dos[i]->setMouseTracking(true);
  }
  dos[0]->hide();

  masinfo = new QListWidget(c);
  name_control(masinfo, "masinfo");
  masinfo->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Must follow the making of the message list and the uno buttons. The form owns the object, so
  // no pointer to it is kept.
  new MessageListOffButtons(*this);

  Text1 = new QPlainTextEdit(c);
  name_control(Text1, "Text1");
  Text1->hide();
  // The table holds the addresses of the members, so the loop can create each control, store it in
  // its member and name it in one place. The lists, trees and buttons below are made the same way.
  const std::pair<QLineEdit**, const char*> edits[] = {{&Text2, "Text2"}, {&Text3, "Text3"}, {&Text4, "Text4"},
                                                       {&Text5, "Text5"},
                                                       {&Text6, "Text6"}, {&Text7, "Text7"}, {&Text8, "Text8"},
                                                       {&Text9, "Text9"}, {&Text10, "Text10"}};
  for (auto [e, n] : edits) {
    *e = new QLineEdit(c);
    name_control(*e, n);
    (*e)->hide();
  }

  textoinf = new QLabel(c);
  name_control(textoinf, "textoinf");
  textoinf->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pictureinfb = new QLabel(c);
  name_control(pictureinfb, "pictureinfb");
  pictureinfb->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  sysinfo = new QListWidget(c);
  name_control(sysinfo, "sysinfo");
  sysinfo->hide();

  flex1 = new FlexGrid(20, 20, c);
  name_control(flex1, "flex1");
  Flex2 = new FlexGrid(20, 20, c);
  name_control(Flex2, "Flex2");
  const std::pair<QListWidget**, const char*> lists[] = {
      {&relacplant, "relacplant"}, {&plantList, "plantList"}, {&List1, "List1"},       {&lospuntos, "lospuntos"},
      {&lastlistb, "lastlistb"},   {&procesos, "procesos"},   {&proceso, "proceso"}, {&procesoptions, "procesoptions"}};
  for (auto [l, n] : lists) {
    *l = new QListWidget(c);
    name_control(*l, n);
  }
  hojas1 = new QComboBox(c);
  name_control(hojas1, "hojas1");
  Hojas2 = new QComboBox(c);
  name_control(Hojas2, "Hojas2");
  fit_chooser_text(hojas1);
  fit_chooser_text(Hojas2);
  const std::pair<QTreeWidget**, const char*> trees[] = {
      {&TreeView1, "TreeView1"}, {&TreeView2, "TreeView2"}, {&TreeView3, "TreeView3"}};
  for (auto [tv, n] : trees) {
    *tv = new QTreeWidget(c);
    name_control(*tv, n);
  }
  const std::pair<QPushButton**, const char*> buttons[] = {{&lastmensaje, "lastmensaje"},
                                                           {&lastmensajeb, "lastmensajeb"},
                                                           {&lastmensajec, "lastmensajec"},
                                                           {&Command1, "Command1"},
                                                           {&Command2, "Command2"},
                                                           {&lastcommand, "lastcommand"}};
  for (auto [b, n] : buttons) {
    *b = new QPushButton(c);
    name_control(*b, n);
    (*b)->hide();
  }
  lastcommand->setAutoFillBackground(true);
  // These labels count from 1 and carry the number in the name itself, "Label1" to "Label8", so
  // they have no Index property.
  for (int i = 1; i <= 8; ++i) {
    Labels[i] = new QLabel(c);
    name_control(Labels[i], ("Label" + std::to_string(i)).c_str());
  }
  ProgressBar1 = new QProgressBar(c);
  name_control(ProgressBar1, "ProgressBar1");

  for (int i = 0; i <= 1; ++i) {
    opciones_frame[i] = new QGroupBox(c);
    name_control(opciones_frame[i], "opciones_frame", i);
    opciones_frame[i]->hide();
  }
  // The title block of a printed sheet: a caption and the value typed
  // beside it, row by row.
  Frame2 = new QGroupBox(QStringLiteral("Cajetín"), c);
  name_control(Frame2, "Frame2");
  auto* title_rows = new QGridLayout(Frame2);
  title_rows->setContentsMargins(4, 2, 4, 2);
  title_rows->setVerticalSpacing(1);
  const char* const title_captions[] = {"Denominación", "Nº de pieza", "Cliente", "Operador", "Fecha"};
  // The array index is also the grid row: caption in column 0, value in column 1.
  for (int i = 0; i <= 4; ++i) {
    Label13[i] = new QLabel(QString::fromUtf8(title_captions[i]), Frame2);
    name_control(Label13[i], "Label13", i);
    Text11[i] = new QLineEdit(Frame2);
    name_control(Text11[i], "Text11", i);
    title_rows->addWidget(Label13[i], i, 0);
    title_rows->addWidget(Text11[i], i, 1);
  }
  Frame2->hide();

  // The correction factors and tolerance band of the correction panels, with
  // their design values.
  Text12[0] = new QLineEdit(QStringLiteral("1"), opciones_frame[0]);
  name_control(Text12[0], "Text12", 0);
  Text13[0] = new QLineEdit(QStringLiteral("-0.5"), opciones_frame[0]);
  name_control(Text13[0], "Text13", 0);
  Text14[0] = new QLineEdit(QStringLiteral("0.5"), opciones_frame[0]);
  name_control(Text14[0], "Text14", 0);
  // The scale read-out is the Escala frame's box Text15(3).
  build_option_panels(*this);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  // Only the interval is set; neither timer is started here.
  Timer2->setInterval(50);

  contextual1 = new QMenu(this);
  name_control(contextual1, "contextual1");
  // The twelve shared popup items start without captions.
  for (int i = 0; i <= 11; ++i) {
    contextual1_items[i] = contextual1->addAction(QString());
    name_control(contextual1_items[i], "contextual", i);
  }

  // Needs the toolbar made above, because it adds Combo1 to it.
  build_menus();
  // Left to the end because resizeEvent uses the toolbar and the central widget.
  resize(1200, 800);
}

// Runs while the window and its controls still exist; Qt deletes the child widgets only
// afterwards, in the base class.
VorlanForm::~VorlanForm() { remove_window_filters(*this); }

// Takes the drawing surface and the widget that shows it, made outside the constructor. The widget
// must be a child of the central widget, like Frame1, because stacking works only between
// siblings.
void VorlanForm::set_picture(view::DrawingSurface* surface, QWidget* widget) {
  Picture1 = surface;
  picture_widget_ = widget;
  name_control(widget, "Picture1");
  // Starts hidden, and takes the keyboard focus by a click but not by the Tab key.
  widget->hide();
  widget->setFocusPolicy(Qt::ClickFocus);
  widget->setMouseTracking(true);
  // Under the command panel and every control made after it.
  widget->stackUnder(Frame1);
  // The drawing surface's place in the window's design.
  place(widget, -1000, -940, 1830, 1600);
  watch_surface_moves(*this);
}

// Each item is named, and numbered where it belongs to an array, so it can be found without a
// member pointing to it; several items below are reachable only by name. The constructor calls
// this before the form's binder runs, so the checks set here reach no handler bound there.
void VorlanForm::build_menus() {
  QMenuBar* bar = menuBar();
  // Menu items carry the number of their first caption or the design's
  // caption; the form-text loader and the caption passes turn them into the
  // texts of the language.
  auto item = [](QMenu* m, const char* caption, const char* name, int index = -1, bool checkable = false) {
    QAction* a = m->addAction(q(caption));
    name_control(a, name, index);
    a->setCheckable(checkable);
    return a;
  };
  auto separator = [](QMenu* m, const char* name, int index = -1) {
    QAction* a = m->addSeparator();
    name_control(a, name, index);
    return a;
  };
  auto sub = [](QMenu* m, const char* caption, const char* name, int index) {
    QMenu* s = m->addMenu(q(caption));
    // The sub-menu and the action that opens it get the same name and index, so a search by name
    // meets both objects.
    name_control(s, name, index);
    name_control(s->menuAction(), name, index);
    return s;
  };
  // The menus stand in the bar in the order they are made here: the menu
  // help line finds an item by its place in the bar.
  auto menu = [&](const char* caption, const char* name) {
    QMenu* m = bar->addMenu(q(caption));
    name_control(m, name);
    name_control(m->menuAction(), name);
    return m;
  };
  // The argument last is the highest index, not a count: 6 makes seven items, 0 to 6.
  auto items = [&](QMenu* m, const char* name, std::map<int, QAction*>& into, int last, bool checkable = false) {
    for (int i = 0; i <= last; ++i) into[i] = item(m, "", name, i, checkable);
  };

  mnuFile = menu("1000", "mnuFile");
  mnuFileNew = item(mnuFile, "1001", "mnuFileNew");
  mnuFileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  mnuFileOpen = item(mnuFile, "1002", "mnuFileOpen");
  mnuFileClose = item(mnuFile, "1003", "mnuFileClose");
  mnuFile->addSeparator();
  mnuFileSave = item(mnuFile, "1004", "mnuFileSave");
  mnuFileSaveAs = item(mnuFile, "1005", "mnuFileSaveAs");
  mnuFileSaveAll = item(mnuFile, "1006", "mnuFileSaveAll");
  mnuFile->addSeparator();
  mnuFileProperties = item(mnuFile, "1007", "mnuFileProperties");
  mnuFile->addSeparator();
  mnuFilePageSetup = item(mnuFile, "1008", "mnuFilePageSetup");
  mnuFilePrintPreview = item(mnuFile, "1009", "mnuFilePrintPreview");
  mnuFilePrint = item(mnuFile, "1010", "mnuFilePrint");
  mnuFile->addSeparator();
  mnuFileSend = item(mnuFile, "1011", "mnuFileSend");
  mnuFile->addSeparator();
  for (int i = 1; i <= 3; ++i) {
    // Three entries without captions, hidden from the start, as is the separator after them.
    mnuFileMRU[i] = item(mnuFile, "", "mnuFileMRU", i);
    mnuFileMRU[i]->setVisible(false);
  }
  mnuFile->addSeparator()->setVisible(false);
  mnuFileExit = item(mnuFile, "1012", "mnuFileExit");

  mnuEdit = menu("Edici\xc3\xb3n", "mnuEdit");
  mnuEditUndo = item(mnuEdit, "1014", "mnuEditUndo");
  mnuEdit->addSeparator();
  mnuEditCut = item(mnuEdit, "1015", "mnuEditCut");
  mnuEditCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  mnuEditCopy = item(mnuEdit, "1016", "mnuEditCopy");
  mnuEditCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  mnuEditPaste = item(mnuEdit, "1017", "mnuEditPaste");
  mnuEditPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  mnuEditPasteSpecial = item(mnuEdit, "1018", "mnuEditPasteSpecial");

  mnuView = menu("Ver", "mnuView");
  mnuViewToolbar = item(mnuView, "1020", "mnuViewToolbar", -1, true);
  mnuViewToolbar->setChecked(true);
  mnuViewStatusBar = item(mnuView, "1021", "mnuViewStatusBar", -1, true);
  mnuViewStatusBar->setChecked(true);
  mnuView->addSeparator();
  mnuViewRefresh = item(mnuView, "1022", "mnuViewRefresh");
  mnuViewOptions = item(mnuView, "1023", "mnuViewOptions");
  mnuViewWebBrowser = item(mnuView, "1024", "mnuViewWebBrowser");

  mnuTools = menu("Herramientas", "mnuTools");
  mnuToolsOptions = item(mnuTools, "1026", "mnuToolsOptions");

  mnuWindow = menu("Ventana", "mnuWindow");
  mnuWindowNewWindow = item(mnuWindow, "1028", "mnuWindowNewWindow");
  mnuWindow->addSeparator();
  mnuWindowCascade = item(mnuWindow, "1029", "mnuWindowCascade");
  mnuWindowTileHorizontal = item(mnuWindow, "1030", "mnuWindowTileHorizontal");
  mnuWindowTileVertical = item(mnuWindow, "1031", "mnuWindowTileVertical");
  mnuWindowArrangeIcons = item(mnuWindow, "1032", "mnuWindowArrangeIcons");

  // Files: reads, the selection's outputs, DMIS, the geometry file and the
  // exit; items 13 and 16 are separators.
  mnuficheros = menu("Ficheros", "mnuficheros");
  for (int i = 0; i <= 17; ++i)
    leevda[i] = i == 13 || i == 16 ? separator(mnuficheros, "leevda", i) : item(mnuficheros, "", "leevda", i);
  // A second name for the last item of the array; both point to the same action.
  salir = leevda[17];

  mnuVer = menu("Ver", "mnuVer");
  // The first four items can be checked; the fifth is a plain one.
  for (int i = 0; i <= 4; ++i) ver_menu[i] = item(mnuVer, "", "ver_menu", i, i <= 3);
  // The fifth item has neither an action nor a text: an empty line in the
  // general application's menu otherwise.
  ver_menu[4]->setVisible(false);

  Invertir = menu("Invertir", "Invertir");
  // The actions of this and the next item are not kept in members, so they are found by object
  // name only.
  item(Invertir, "Invertir ISO", "Invertir_ISO");
  item(Invertir, "Invertir TNC", "Invertir_TNC");
  finalizar = item(Invertir, "Finalizar", "finalizar");

  Contorneado = menu("Contorneado", "Contorneado");
  ver_menus = item(Contorneado, "1111", "ver_menus", -1, true);
  Fin_de_sesion = item(Contorneado, "1112", "Fin_de_sesion");

  utiles = menu("Utilidades", "utiles");
  menuacti = item(utiles, "1139", "menuacti");

  // The curve-correction menus. Items 7 to 15 of "Correciones" and the
  // last point items have no caption and stay hidden.
  correcciones = menu("Correciones", "correcciones");
  for (int i = 0; i <= 15; ++i) iniciar[i] = item(correcciones, "", "iniciar", i);
  crearpuntos = menu("Crear Puntos", "crearpuntos");
  for (int i = 0; i <= 12; ++i) crea_puntos[i] = item(crearpuntos, "", "crea_puntos", i, i >= 3 && i <= 5);
  // The literal is cut in two because a hex escape takes in all hex digits that follow: "\xb1a"
  // would be read as one escape. The same holds for the other captions cut in this way.
  anadirpuntos = menu("A\xc3\xb1" "adir Puntos", "anadirpuntos");
  for (int i = 0; i <= 13; ++i) anade_puntos[i] = item(anadirpuntos, "", "anade_puntos", i, i >= 2 && i <= 4);
  curvacorregida = menu(" Curva Corregida", "curvacorregida");
  for (int i = 0; i <= 10; ++i)
    curva_corregida[i] = item(curvacorregida, "", "curva_corregida", i, i == 1 || i == 2 || i == 6);
  lineacero = menu("Linea Cero", "lineacero");
  for (int i = 0; i <= 1; ++i) linea_cero[i] = item(lineacero, "", "linea_cero", i);
  // These items have no caption and would show as blank lines.
  for (int i = 7; i <= 15; ++i) iniciar[i]->setVisible(false);
  crea_puntos[12]->setVisible(false);
  anade_puntos[13]->setVisible(false);
  // Of the three checkable items in each of these menus the last starts checked. No QActionGroup
  // joins them here, so Qt does not clear one when another is checked.
  crea_puntos[5]->setChecked(true);
  anade_puntos[4]->setChecked(true);

  guiones = menu("Guiones", "guiones");
  items(guiones, "inicio_guiones", inicio_guiones, 6);
  // Items 1 to 5 are switches that start on; 0 and 6 are plain items.
  for (int i = 1; i <= 5; ++i) {
    inicio_guiones[i]->setCheckable(true);
    inicio_guiones[i]->setChecked(true);
  }

  iso_a_tnc = menu("ISO-TNC", "iso_a_tnc");
  coge_iso = item(iso_a_tnc, "Leer programa ISO", "coge_iso");
  fin_de_iso_a_tnc = item(iso_a_tnc, "Finalizar", "fin_de_iso_a_tnc");

  geometria = menu("Geometr\xc3\xad" "a", "geometria");
  items(geometria, "opci_medicion", opci_medicion, 5);

  medic_pcdmis = menu("Medici\xc3\xb3n PcDmis", "medic_pcdmis");
  geo_pcdmis = item(medic_pcdmis, "Seleccionar geometr\xc3\xad" "a", "geo_pcdmis");
  medir_pcdmis = item(medic_pcdmis, "Medir", "medir_pcdmis");
  fin_de_programa = item(medic_pcdmis, "Fin de programa", "fin_de_programa");

  limitar_por_restriccion = menu("Restricciones", "limitar_por_restriccion");
  items(limitar_por_restriccion, "definir_restriccion", definir_restriccion, 9);

  metrolog_menu = menu("Correcciones Metrolog", "correccionesmetrolog");
  // The caption numbers do not follow the order of the items: the third has 1224 and the last
  // 1223. The PcDmis menu below has the same turn, 1234 before 1233.
  item(metrolog_menu, "1221", "corregirm");
  factormet = item(metrolog_menu, "1222", "factormet");
  ep_metrolog = item(metrolog_menu, "1224", "ep_metrolog");
  item(metrolog_menu, "1223", "salircorrmetrolog");
  pcdmis_menu = menu("Correcciones PcDmis", "correccionespcdmis");
  item(pcdmis_menu, "1231", "corregirp");
  factorpcdem = item(pcdmis_menu, "1232", "factorpcdem");
  ep_pcdmis = item(pcdmis_menu, "1234", "ep_pcdmis");
  item(pcdmis_menu, "1233", "salircorrpcdmis");

  isovda = menu("ISO-VDA", "isovda");
  isovdafile = item(isovda, "1241", "isovdafile");
  salirisovda = item(isovda, "1242", "salirisovda");

  anula_zetas = menu("Anula Zetas", "anula_zetas");
  item(anula_zetas, "1251", "anula_z_de_TNC");
  item(anula_zetas, "1252", "anula_z_de_ISO");
  item(anula_zetas, "1253", "fin_de_anula_z");

  // The templates menu; its handlers find the items by name.
  plantillas = menu("Plantillas", "plantillas");
  // Numbers the separators apart from the items: the six "-" entries become menuplantillas0 to
  // menuplantillas5.
  int template_separator = 0;
  for (const char* n : {"openpcdemis", "openoutput", "fileordenado", "-", "leeplantilla_buscando", "leeplant",
                        "guardaplant", "-", "cogemult", "ejecuplant", "ejecuta_con_uno_solo", "-",
                        "borrarasignaciones", "borramultfich", "-", "copiaportap", "-", "plantilla_auto", "-",
                        "fintablas"}) {
    if (n[0] == '-') {
      separator(plantillas, ("menuplantillas" + std::to_string(template_separator++)).c_str());
    } else {
      item(plantillas, "", n);
    }
  }

  secciones = menu("Secciones", "secciones");
  items(secciones, "busca_secciones", busca_secciones, 8, true);

  graficos = menu("Gr\xc3\xa1" "ficos", "graficos");
  for (int i = 0; i <= 8; ++i) vista_xy[i] = item(graficos, "", "vista_xy", i);

  verificar_ = menu("Verificar", "verificar_");
  for (int i = 0; i <= 3; ++i) verificaciones[i] = item(verificar_, "", "verificaciones", i);
  // The fourth check has neither an action nor a text.
  verificaciones[3]->setVisible(false);

  // Options: 35 items; 12, 16, 18, 27, 28 and 29 open sub-menus.
  opciones = menu("Opciones", "opciones");
  // Remembers the sub-menus by item index, so that they can be filled after all the options have
  // been made.
  std::map<int, QMenu*> option_subs;
  for (int i = 0; i <= 34; ++i) {
    if (i == 12 || i == 16 || i == 18 || i == 27 || i == 28 || i == 29) {
      option_subs[i] = sub(opciones, "1121", "verdos", i);
      // The array holds the action that opens the sub-menu, so an index reaches a plain option and
      // a sub-menu in the same way.
      verdos[i] = option_subs[i]->menuAction();
    } else {
      verdos[i] = item(opciones, "1121", "verdos", i, true);
    }
  }
  // The options that start on. None of these indexes is a sub-menu.
  for (int i : {0, 6, 9, 10, 15, 17}) verdos[i]->setChecked(true);
  // Here the last argument is a count, unlike in items() above: 2 makes items 0 and 1.
  auto pair_items = [&](QMenu* m, const char* name, std::map<int, QAction*>& into, int count) {
    for (int i = 0; i < count; ++i) into[i] = item(m, "", name, i, true);
  };
  pair_items(option_subs[12], "verdoss", verdoss, 2);
  pair_items(option_subs[16], "verdost", verdost, 2);
  pair_items(option_subs[18], "verdosu", verdosu, 3);
  pair_items(option_subs[27], "verdosv", verdosv, 2);
  pair_items(option_subs[28], "verdoswa", verdoswa, 2);
  pair_items(option_subs[29], "verdosx", verdosx, 2);
  // The first choice of these three sub-menus starts checked; those of 27, 28 and 29 start with
  // none.
  verdoss[0]->setChecked(true);
  verdost[0]->setChecked(true);
  verdosu[0]->setChecked(true);

  parametros_ = menu("Parametros", "parametros_");
  std::map<int, QMenu*> param_subs;
  for (int i = 0; i <= 10; ++i) {
    // Items 0, 1, 4 and 8 open sub-menus, filled below; of the others only 3 and 9 can be checked.
    if (i == 0 || i == 1 || i == 4 || i == 8) {
      param_subs[i] = sub(parametros_, "", "para_metros", i);
      para_metros[i] = param_subs[i]->menuAction();
    } else {
      para_metros[i] = item(parametros_, "", "para_metros", i, i == 3 || i == 9);
    }
  }
  para_metros[3]->setChecked(true);
  pair_items(param_subs[0], "para_metros_a", para_metros_a, 2);
  pair_items(param_subs[1], "para_metros_b", para_metros_b, 2);
  pair_items(param_subs[4], "verdosw", verdosw, 2);
  pair_items(param_subs[8], "para_metros_c", para_metros_c, 2);
  // Only the first parameter sub-menu starts with a choice checked.
  para_metros_a[0]->setChecked(true);

  // The parameter sets.
  cofigu_racion = menu("Configuracion", "cofigu_racion");
  const char* const sets[] = {"1703", "1704", "1705", "1706"};
  for (int i = 0; i <= 3; ++i) configu_raciones[i] = item(cofigu_racion, sets[i], "configu_raciones", i);

  mis_cosas = menu("Mis Cosas", "mis_cosas");
  // Makes 48 items, 0 to 47, without captions.
  items(mis_cosas, "cambia_hyper", cambia_hyper, 47);

  filtros_de_entrada = menu("Filtros", "filtros_de_entrada");
  items(filtros_de_entrada, "filtros_inn", filtros_inn, 7);
  ficheros_filtros = menu("Ficheros filtros", "ficheros_filtros");
  items(ficheros_filtros, "ficheros_filtross", ficheros_filtross, 7);

  // The customer workbook menu: listing, PDF text, filling, check, relation
  // parameters.
  opciones_trevo = menu("Trevo", "opciones_trevo");
  // The captions are the consecutive text numbers 1844 to 1848.
  for (int i = 0; i <= 4; ++i)
    opcionesTrevo[i] = item(opciones_trevo, std::to_string(1844 + i).c_str(), "opcionesTrevo", i);

  // The shared popup stands in the design beside the bar but never in it:
  // it is only ever popped up over its owner.
  name_control(contextual1->menuAction(), "contextual1");

  // The measuring machine's configuration.
  configuracion_med = menu("Configuraci\xc3\xb3n", "configuracion_med");
  config_med[0] = item(configuracion_med, "1871", "config_med", 0);
  QMenu* communication = sub(configuracion_med, "1872", "config_med", 1);
  config_med[1] = communication->menuAction();
  config_com[0] = item(communication, "1874", "config_com", 0);
  // This caption is no number, so apply_form_texts leaves it as written.
  config_com[1] = item(communication, "USB", "config_com", 1);
  config_med[2] = item(configuracion_med, "1873", "config_med", 2);
  // The last three have neither an action nor a text: blank lines otherwise.
  for (int i = 3; i <= 5; ++i) {
    config_med[i] = item(configuracion_med, "", "config_med", i);
    config_med[i]->setVisible(false);
  }

  mnuHelp = menu("Ayuda", "mnuHelp");
  mnuHelpContents = item(mnuHelp, "1034", "mnuHelpContents");
  mnuHelpSearchForHelpOn = item(mnuHelp, "1035", "mnuHelpSearchForHelpOn");
  mnuHelp->addSeparator();
  mnuHelpAbout = item(mnuHelp, "1036", "mnuHelpAbout");

  Combo1 = new QComboBox(tbToolBar);
  name_control(Combo1, "Combo1");
  Combo1->setEditable(false);
  Combo1->setMinimumContentsLength(10);
  // Goes behind the eleven buttons, so their positions do not change.
  tbToolBar->addWidget(Combo1);

  sbStatusBar = new QStatusBar(this);
  name_control(sbStatusBar, "sbStatusBar");
  // The stretch of 1 lets the label take the free width of the bar.
  sbStatusBar->addWidget(new QLabel(q("Estado"), sbStatusBar), 1);
  setStatusBar(sbStatusBar);
}

// ---------------------------------------------------------------- scale

QSize VorlanForm::client_size() const {
  // At least one pixel each way, because box() and apply_picture_dock() divide by these values.
  const QSize s = centralWidget()->size();
  return {std::max(1, s.width()), std::max(1, s.height())};
}

// Gives a control's place in the units of the current scale. A control that was placed is read
// from its stored fractions, any other from its present geometry. With x1 at -1000 and a
// ScaleWidth of 4000, a left fraction of 0.25 reads as 0.
VorlanForm::Box VorlanForm::box(const QWidget* w) const {
  Box f;
  if (auto it = boxes_.find(w); it != boxes_.end()) {
    f = it->second;
  } else {
    const QSize cs = client_size();
    const QRect g = w->geometry();
    f = {double(g.x()) / cs.width(), double(g.y()) / cs.height(), double(g.width()) / cs.width(),
         double(g.height()) / cs.height()};
  }
  return {scale_.x1 + f.left * ScaleWidth(), scale_.y1 + f.top * ScaleHeight(), f.width * ScaleWidth(),
          f.height * ScaleHeight()};
}

// Takes scale units; an argument left out keeps its present value as box() reads it. Even a call
// that gives one value stores a whole box for the control, which box() uses from then on in place
// of the geometry.
void VorlanForm::place(QWidget* w, std::optional<double> left, std::optional<double> top,
                       std::optional<double> width, std::optional<double> height) {
  Box b = box(w);
  if (left) b.left = *left;
  if (top) b.top = *top;
  if (width) b.width = *width;
  if (height) b.height = *height;
  // A size cannot be negative, as a control refuses it.
  if (b.width < 0 || b.height < 0) rt::raise(rt::kInvalidPropertyValue, rt::from_qstring(w->objectName()));
  // The inverse of box(). Storing fractions frees the place from the scale and the window size. A
  // refused size does not get this far, so the earlier box stands.
  boxes_[w] = {(b.left - scale_.x1) / ScaleWidth(), (b.top - scale_.y1) / ScaleHeight(), b.width / ScaleWidth(),
               b.height / ScaleHeight()};
  apply_box(w);
}

void VorlanForm::apply_box(QWidget* w) {
  // The box must be stored before this call: for an unknown control the lookup would add an
  // all-zero one.
  const auto& f = boxes_[w];
  const QSize cs = client_size();
  const int x = int(std::lround(f.left * cs.width())), y = int(std::lround(f.top * cs.height()));
  // Rounds the right and bottom edges, not the width and height, so neighbours that share an edge
  // meet without a gap. In 101 pixels two halves get 0 to 51 and 51 to 101, that is 51 and 50
  // wide.
  const int r = int(std::lround((f.left + f.width) * cs.width())), b = int(std::lround((f.top + f.height) * cs.height()));
  // A combo box keeps the height of its font, whatever it is given.
  const int h = qobject_cast<QComboBox*>(w) ? w->sizeHint().height() : std::max(0, b - y);
  w->setGeometry(x, y, std::max(0, r - x), h);
}

double VorlanForm::width_tw(const QWidget* w) const {
  // The scale cancels out: what remains is the fraction times the client width in pixels, turned
  // into twips. Half of 1000 pixels gives 500 times kTwipsPerPixel.
  return box(w).width / ScaleWidth() * client_size().width() * kTwipsPerPixel;
}
double VorlanForm::height_tw(const QWidget* w) const {
  return box(w).height / ScaleHeight() * client_size().height() * kTwipsPerPixel;
}

void VorlanForm::dock_picture_at_top(double height_tw) {
  // The height is kept in twips, since the dock must be worked out anew at each resize.
  picture_dock_height_tw_ = height_tw;
  apply_picture_dock();
  // Puts the picture below its siblings, so that it does not cover them.
  if (picture_widget_) picture_widget_->lower();
}

void VorlanForm::apply_picture_dock() {
  if (!picture_docked() || !picture_widget_) return;
  const QSize cs = client_size();
  // Full width but a fixed height, so the height's fraction depends on the window. At 15 twips a
  // pixel, 3000 twips are 200 pixels: 0.25 of a client area 800 high, 0.5 of one 400 high.
  boxes_[picture_widget_] = {0, 0, 1, picture_dock_height_tw_ / kTwipsPerPixel / cs.height()};
  apply_box(picture_widget_);
}

void VorlanForm::resizeEvent(QResizeEvent* event) {
  // The base class goes first and lays out the central widget, whose width the toolbar takes next.
  // The docked picture gets its new box before Form_Resize runs.
  QMainWindow::resizeEvent(event);
  tbToolBar->setGeometry(0, 0, centralWidget()->width(), tbToolBar->sizeHint().height());
  apply_picture_dock();
  Form_Resize();
}

// ---------------------------------------------------------------- clean-up helpers

bool is_working_file(const Bytes& path) {
  // Judges the text of the path alone, without looking at the disk. Case and the kind of slash
  // make no difference.
  Bytes p = rt::upper(rt::trim(path));
  for (auto& ch : p) {
    if (ch == '/') ch = '\\';
  }
  static const Bytes kTemp = rt::upper(kTempFolder);
  // The path must be longer than the folder's, so the folder itself does not count as a working
  // file.
  if (p.size() <= kTemp.size() || p.compare(0, kTemp.size(), kTemp) != 0) return false;
  // No climbing out of the folder.
  Bytes rest = "\\" + p.substr(kTemp.size()) + "\\";
  // The added backslashes let a ".." at either end be found as well: "A\.." becomes "\A\..\" and
  // is refused, while a name such as "A..B" passes.
  return rest.find("\\..\\") == Bytes::npos && rest.find("\\.\\") == Bytes::npos;
}

bool deletable_working_file(const Bytes& path) {
  namespace fs = std::filesystem;
  // The check of the text comes first; what follows checks the real place on the disk, where a
  // link among the folders could lead elsewhere. Any error on the way answers no.
  if (!is_working_file(path)) return false;
  std::error_code ec;
  const fs::path temp = fs::canonical(rt::host_path(Bytes(kTempFolder)), ec);
  if (ec) return false;
  const fs::path host = rt::host_path(rt::trim(path));
  // The folder is resolved, the file itself is not followed: a link is not a
  // regular file and is left alone.
  const fs::path folder = fs::canonical(host.parent_path(), ec);
  if (ec || !fs::is_regular_file(fs::symlink_status(host, ec))) return false;
  // The relative path is "." for a file directly in the folder and begins with a folder name for
  // one deeper down. One that begins with ".." lies outside.
  const auto rel = folder.lexically_relative(temp);
  return !rel.empty() && *rel.begin() != "..";
}

void delete_working_files() {
  rt::Trap t("Form_Unload ");
  const Bytes list = kDeletionList;
  constexpr int kListFile = 400;
  int missing = 0;
  // Both files may still be open from the run; they are closed before the list is read and
  // deleted.
  t([&] { rt::files().close(kAborrarFile); });
  t([&] { rt::files().close(kListFile); });
  // What the run listed counts even where the list file could not take it
  // (a full disk): the file adds what earlier runs left listed.
  std::vector<Bytes> paths = listed_for_deletion();
  t.probe(missing, {53, 76});
  t([&] { rt::files().open_input(kListFile, list); });
  if (missing == 1) {
    // A failed read ends the loop. Without the break, a read that keeps failing before the end of
    // the file would be repeated for ever.
    while (t.value([&] { return !rt::files().eof(kListFile); })) {
      if (!t([&] { paths.push_back(rt::files().line_input(kListFile)); })) break;
    }
    t([&] { rt::files().close(kListFile); });
  }
  missing = 0;
  // texts: 2713
  const Bytes protected_marker = rt::files().is_open(kMessageTableFile) ? text(2713) : Bytes();
  int gone = 0;
  for (const Bytes& p : paths) {
    if (rt::trim(p).empty()) continue;
    // The test for an empty marker is needed because an empty string is found in any path, which
    // would keep all the files. Only the path is put in capitals, so the marker must be in
    // capitals to match.
    if (!protected_marker.empty() && rt::upper(p).find(protected_marker) != Bytes::npos) continue;
    // Only the run's own working files are deleted, whatever the list says.
    if (!deletable_working_file(p)) continue;
    gone = 1;
    t.probe(gone, {53, 76, 70});
    t([&] { rt::kill(rt::trim(p)); });
  }
  // In mode 143 the list and the run's own files stay.
  if (state().app_mode != 143) {
    gone = 1;
    t.probe(gone, {53, 76, 70});
    // Comes after the loop above, when the paths in the list have been read and dealt with.
    t([&] { rt::kill(list); });
    // The files the run keeps open are working files too, though the list
    // does not name them: without this the store would grow run after run.
    for (const TempFile& file : kRunFiles) {
      gone = 1;
      t.probe(gone, {53, 76, 70});
      t([&] { rt::kill(file); });
    }
  }
}

// ---------------------------------------------------------------- toolbars

ToolbarForm::ToolbarForm(const char* name, const std::vector<const char*>& captions) {
  setObjectName(name);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  int x = 0;
  // Each button is 90 pixels wide and starts 92 after the one before, so twelve captions make a
  // window 1104 wide. The buttons start hidden but keep their slots, and their index counts from
  // 0.
  for (size_t i = 0; i < captions.size(); ++i) {
    auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
    name_control(b, "dos", int(i));
    b->setGeometry(x, 0, 90, 24);
    b->setHidden(true);
    x += 92;
    dos[int(i)] = b;
  }
  resize(x, 24);
}

SelemForm::SelemForm()
    : ToolbarForm("Selem", {"Para-Enfoque", "Puntos", "Rectas", "Círculos", "Curvas", "Superficies", "Ptos-Med",
                            "Ptos-Guardados", "Trayect-Mec", "Grupos", "Todos", "Ninguno"}) {
  setWindowTitle(QStringLiteral("Elementos"));
  for (auto& [i, b] : dos) b->setAutoFillBackground(true);
}

StipoForm::StipoForm()
    : ToolbarForm("Stipo", {"Ninguno", "Fin", "Punto", "Cerca", "Pantalla", "--", "--", "--", "--", "Todos",
                            "Ninguno"}) {
  // "Ninguno" stands at both 0 and 10, and "--" at 5 to 8, so a button is known by its index, not
  // by its caption.
  setWindowTitle(QStringLiteral("Tipo"));
  for (auto& [i, b] : dos) b->setAutoFillBackground(true);
}

miscoForm::miscoForm() {
  setObjectName("misco");
  setWindowFlags(Qt::Tool);
  // Design places in twips (15 a pixel).
  auto place = [](QWidget* w, int left, int top, int width, int height) {
    // Whole-number division: the grid's 5775 by 4095 twips become 385 by 273 pixels.
    w->setGeometry(left / 15, top / 15, width / 15, height / 15);
  };
  flex1 = new FlexGrid(this);
  flex1->setObjectName("flex1");
  flex1->horizontalHeader()->hide();
  flex1->verticalHeader()->hide();
  flex1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  flex1->setMouseTracking(true);
  place(flex1, 0, 0, 5775, 4095);
  // The first six buttons form two rows of three, at 8, 128 and 248 pixels; the seventh stands to
  // the right of them at 368.
  const int lefts[] = {120, 1920, 3720, 120, 1920, 3720, 5520};
  const int tops[] = {4200, 4200, 4200, 4560, 4560, 4560, 4440};
  for (int i = 0; i <= 6; ++i) {
    QPushButton* b = Command1[i] = new QPushButton(this);
    name_control(b, "Command1", i);
    place(b, lefts[i], tops[i], 1695, 255);
    // The handler is looked up at the click, not now, so the binder can set it after the form is
    // made. Until then a click does nothing.
    connect(b, &QPushButton::clicked, this, rt::trapped("Command1_Click ", [this, i] {
      if (Command1_Click_handler) Command1_Click_handler(i);
    }));
  }
  Command1[0]->setText("OK");
  Command1[0]->hide();
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  place(Text1, 8160, 5640, 1815, 495);
  Text1->hide();
  // Enter and the loss of focus reach the handlers through eventFilter; text changes come by the
  // signal below.
  Text1->installEventFilter(this);
  connect(Text1, &QLineEdit::textChanged, this, rt::trapped("Text1_Change ", [this] {
    if (Text1_Change_handler) Text1_Change_handler();
  }));
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  place(List1, 480, 5520, 2655, 645);
  List1->hide();
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  place(Combo1, 3360, 5760, 4455, 315);
  Combo1->hide();
  resize_twips(kDesignedWidth, kDesignedHeight);
}

void miscoForm::closeEvent(QCloseEvent* e) {
  bool cancel = false;
  // Only a close that comes from the window system asks the handler, which can refuse it by
  // setting cancel. A close() called by the program goes through without the question.
  if (e->spontaneous() && Form_QueryUnload_handler) Form_QueryUnload_handler(cancel);
  if (cancel) e->ignore();
  else QWidget::closeEvent(e);
}

void miscoForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (Form_Resize_handler) Form_Resize_handler();
}

bool miscoForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Text1) {
    if (event->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(event);
      // Enter is passed on as code 13, and with Ctrl as 10. Any other key gives 0 and goes to the
      // edit box untouched.
      int code = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ? 13 : 0;
      if (code == 13 && (k->modifiers() & Qt::ControlModifier)) code = 10;
      if (code != 0 && Text1_KeyPress_handler) {
        rt::trapped("Text1_KeyPress ", [&] { Text1_KeyPress_handler(code); })();
        // The key counts as handled, so the edit box does not act on Enter itself.
        return true;
      }
    } else if (event->type() == QEvent::FocusOut && Text1_LostFocus_handler) {
      // The event still goes on to the edit box, which has to learn that it lost the focus.
      rt::trapped("Text1_LostFocus ", [&] { Text1_LostFocus_handler(); })();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- by name

VorlanForm& Vorlan() {
  if (QWidget* w = detail::find_form("Vorlan")) return static_cast<VorlanForm&>(*w);
  VorlanForm& v = detail::form<VorlanForm>("Vorlan");
  // Runs once, when the form is already registered and bound. A call of Vorlan() from within the
  // loading thus finds the form instead of making a second one.
  v.Form_Load();
  return v;
}

SelemForm& Selem() { return detail::form<SelemForm>("Selem"); }
StipoForm& Stipo() { return detail::form<StipoForm>("Stipo"); }
miscoForm& misco() { return detail::form<miscoForm>("misco"); }

// Asks without loading the form, which a call of Vorlan() would do.
bool vorlan_loaded() { return detail::find_form("Vorlan") != nullptr; }

Bytes main_window_caption() {
  // texts: 2652
  if (QWidget* w = detail::find_form("Vorlan")) return rt::from_qstring(w->windowTitle());
  return text(2652);
}

void unload_main_window() {
  QWidget* w = detail::find_form("Vorlan");
  if (!w) return;
  auto* v = static_cast<VorlanForm*>(w);
  // Runs the unload code and hides the window but does not delete it: the form stays registered
  // and vorlan_loaded() still answers true. unload_all_forms deletes it.
  v->Form_Unload();
  v->hide();
}

void unload_other_forms() {
  auto& all = detail::loaded();
  // Goes backwards, so that erasing an entry moves only those already visited.
  for (size_t i = all.size(); i-- > 0;) {
    if (all[i].name == "Vorlan") continue;
    // The form leaves the list before it is deleted, so a lookup during its destruction does not
    // find it.
    auto gone = std::move(all[i].form);
    all.erase(all.begin() + long(i));
    gone.reset();
  }
}

void unload_all_forms() {
  // Done first, so that the dialogs keep no pointer to a window deleted below.
  platform::QtDialogs::set_owner(nullptr);
  auto& all = detail::loaded();
  // Deletes the last loaded form first. The list is looked at anew each time round, so a form
  // loaded while another is being deleted goes too.
  while (!all.empty()) {
    auto gone = std::move(all.back().form);
    all.pop_back();
    gone.reset();
  }
}

std::vector<std::string> loaded_forms() {
  // Names are copied in load order, so the result stays valid when forms are unloaded later.
  std::vector<std::string> out;
  for (auto& f : detail::loaded()) out.push_back(f.name);
  return out;
}

}  // namespace forms
