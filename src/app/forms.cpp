/*
 * Builds the program's windows, keeps one instance of each, and runs the main window's start and
 * clean-up. An accessor creates its form on first use, and the main window also runs its load step
 * then. Closing the window, or unloading it from elsewhere, leads to the same clean-up, which a
 * flag limits to one run. That clean-up stops the timer, hides the side forms, closes the files
 * and then deletes the listed working files, in that order. The forms stay in memory until they
 * are all reset together.
 */
#include "app/forms.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <memory>

#include "app/errors.h"
#include "app/state.h"
#include "app/texts.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace app {

namespace {
// Owns the forms. An empty pointer means that the form has not been created yet or has been reset.
struct Forms {
  std::unique_ptr<VorlanForm> vorlan;
  std::unique_ptr<SelemForm> selem;
  std::unique_ptr<StipoForm> stipo;
  std::unique_ptr<miscoForm> misco;
  std::unique_ptr<OstivaForm> ostiva;
};
// The function-local static is built at the first call, so the accessors do not depend on the
// initialisation order of other modules.
Forms& forms() {
  static Forms f;
  return f;
}

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// ---------------------------------------------------------------- Vorlan

VorlanForm::VorlanForm() {
  setObjectName("Vorlan");
  auto* central = new QWidget(this);
  setCentralWidget(central);

  // The controls get a Qt parent, which deletes them with the window; the member pointers do not
  // own them.
  Picture1 = new view::DrawingSurface(central);
  Picture1->setObjectName("Picture1");
  Picture1->hide();

  masinfo = new QListWidget(central);
  masinfo->setObjectName("masinfo");
  masinfo->setSelectionMode(QAbstractItemView::ExtendedSelection);

  lastcommand = new QPushButton(central);
  lastcommand->setObjectName("lastcommand");
  lastcommand->hide();

  for (int i = 0; i <= 1; ++i) {
    opciones_frame[i] = new QGroupBox(central);
    opciones_frame[i]->setObjectName(QStringLiteral("opciones_frame_%1").arg(i));
    opciones_frame[i]->hide();
  }
  Frame2 = new QGroupBox(central);
  Frame2->setObjectName("Frame2");
  Frame2->hide();

  // The correction factors and tolerance band of the correction panels, with
  // their design values.
  Text11[4] = new QLineEdit(opciones_frame[0]);
  Text12[0] = new QLineEdit(QStringLiteral("1"), opciones_frame[1]);
  Text13[0] = new QLineEdit(QStringLiteral("-0.5"), opciones_frame[1]);
  Text14[0] = new QLineEdit(QStringLiteral("0.5"), opciones_frame[1]);

  Timer2 = new QTimer(this);
  // This sets only the interval; the timer is not started here.
  Timer2->setInterval(50);

  menu_archivo = menuBar()->addMenu(q("&Archivo"));
  salir = menu_archivo->addAction(q("&Salir"));
  connect(salir, &QAction::triggered, this, [this] { close(); });
  QMenu* metrolog = menuBar()->addMenu(q("correcciones metrolog"));
  factormet = metrolog->addAction(q("factor"));
  // Hiding the menu's own action takes the whole menu off the bar, while factormet stays reachable
  // through its member.
  metrolog->menuAction()->setVisible(false);
  QMenu* pcdmis = menuBar()->addMenu(q("correcciones pcdmis"));
  factorpcdem = pcdmis->addAction(q("factor"));
  pcdmis->menuAction()->setVisible(false);

  resize(1200, 800);
}

VorlanForm::~VorlanForm() = default;

void VorlanForm::Form_Load() {
  State& s = state();
  // The video application uses the main window only for its captions.
  if (s.app_mode == 19) return;
  rt::Trap t("Form_Load ");
  t([&] { setWindowTitle(rt::to_qstring(text(2652))); });
  reopen_text_tables(t, s.language);
  platform::QtDialogs::set_owner(this);
}

void VorlanForm::Form_Unload() {
  if (unloaded_) return;
  // The flag is set before the work starts, so a second call, or one made during the clean-up,
  // returns at once.
  unloaded_ = true;
  rt::Trap t("Form_Unload ");
  t([&] { Timer2->stop(); });
  t([&] {
    // The pointers are tested directly because Selem(), Stipo() and misco() would create a missing
    // form just to hide it.
    if (forms().selem) forms().selem->hide();
    if (forms().stipo) forms().stipo->hide();
    if (forms().misco) forms().misco->hide();
  });
  // Files are closed before delete_working_files runs, so that none of those to be deleted is
  // still held open here.
  t([&] { rt::files().close_all(); });
  // Texts and error messages are still needed by the last steps.
  t([&] { open_message_table(t, state().language); });
  delete_working_files();
  platform::QtDialogs::set_owner(nullptr);
}

void VorlanForm::closeEvent(QCloseEvent* event) {
  // A window already unloaded by unload_main_window passes through this call without a second
  // clean-up.
  Form_Unload();
  event->accept();
}

void VorlanForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  place_controls();
}

void VorlanForm::place_controls() {
  QWidget* c = centralWidget();
  const int w = c->width(), h = c->height();
  Picture1->setGeometry(0, 0, w * 85 / 100, h * 88 / 100);
  // The list takes the remaining height instead of a rounded 12 percent. At a height of 755 the
  // surface gets 664 and the list 91, which leaves no gap.
  masinfo->setGeometry(0, h * 88 / 100, w * 85 / 100, h - h * 88 / 100);
}

bool is_working_file(const Bytes& path) {
  Bytes p = rt::upper(rt::trim(path));
  for (auto& ch : p) {
    if (ch == '/') ch = '\\';
  }
  static const Bytes kTemp = rt::upper(kTempFolder);
  if (p.size() <= kTemp.size() || p.compare(0, kTemp.size(), kTemp) != 0) return false;
  // No climbing out of the folder.
  Bytes rest = "\\" + p.substr(kTemp.size()) + "\\";
  return rest.find("\\..\\") == Bytes::npos && rest.find("\\.\\") == Bytes::npos;
}

void delete_working_files() {
  rt::Trap t("Form_Unload ");
  const Bytes list = Bytes(kTempFolder) + "aborrar.dat";
  constexpr int kListFile = 400;
  int missing = 0;
  t([&] { rt::files().close(kAborrarFile); });
  t([&] { rt::files().close(kListFile); });
  t.probe(missing, {53, 76});
  t([&] { rt::files().open_input(kListFile, list); });
  // When opening the list fails with one of the probed errors, nothing is deleted.
  if (missing == -1) return;
  missing = 0;
  std::vector<Bytes> paths;
  while (t.value([&] { return !rt::files().eof(kListFile); })) {
    // A failed read ends the loop, but the lines collected so far are still processed. The whole
    // list is read and closed before the first deletion.
    if (!t([&] { paths.push_back(rt::files().line_input(kListFile)); })) break;
  }
  t([&] { rt::files().close(kListFile); });
  int gone = 0;
  for (const Bytes& p : paths) {
    // Only the run's own working files are deleted, whatever the list says.
    if (!is_working_file(p)) continue;
    gone = 1;
    t.probe(gone, {53, 76, 70});
    t([&] { rt::kill(rt::trim(p)); });
  }
  if (state().app_mode != 143) {
    gone = 1;
    t.probe(gone, {53, 76, 70});
    t([&] { rt::kill(list); });
  }
}

// ---------------------------------------------------------------- toolbars

ToolbarForm::ToolbarForm(const char* name, const std::vector<const char*>& captions) {
  setObjectName(name);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  int x = 0;
  for (size_t i = 0; i < captions.size(); ++i) {
    auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
    // The step of 92 is a width of 90 plus a gap of 2, so twelve captions give a form 1104 wide.
    // The map keys start at 0.
    b->setGeometry(x, 0, 90, 24);
    // An explicitly hidden child stays hidden when its form is shown, so each button has to be
    // made visible by itself.
    b->setHidden(true);
    x += 92;
    dos[int(i)] = b;
  }
  resize(x, 24);
}

SelemForm::SelemForm()
    : ToolbarForm("Selem", {"Para-Enfoque", "Puntos", "Líneas", "Círculos", "Curvas", "Superficies",
                            "Ptos. medidos", "Ptos. guardados", "Trayectorias", "Grupos", "Todos", "Ninguno"}) {}

StipoForm::StipoForm()
    : ToolbarForm("Stipo", {"Para", "Fin", "Punto", "Cerca", "Pantalla", "Centro", "Medio", "Intersección",
                            "Tangente", "Perpendicular", "Cuadrante"}) {}

miscoForm::miscoForm() {
  setObjectName("misco");
  setWindowFlags(Qt::Tool);
  flex1 = new QTableWidget(this);
  flex1->setObjectName("flex1");
  resize(400, 300);
}

OstivaForm::OstivaForm() {
  setObjectName("Ostiva");
  resize(800, 600);
}

// ---------------------------------------------------------------- registry

VorlanForm& Vorlan() {
  auto& f = forms();
  if (!f.vorlan) {
    // The pointer is stored before Form_Load runs, so a call to Vorlan() during the load gets this
    // same window and does not create another.
    f.vorlan = std::make_unique<VorlanForm>();
    f.vorlan->Form_Load();
  }
  return *f.vorlan;
}

SelemForm& Selem() {
  auto& f = forms();
  if (!f.selem) f.selem = std::make_unique<SelemForm>();
  return *f.selem;
}

StipoForm& Stipo() {
  auto& f = forms();
  if (!f.stipo) f.stipo = std::make_unique<StipoForm>();
  return *f.stipo;
}

miscoForm& misco() {
  auto& f = forms();
  if (!f.misco) f.misco = std::make_unique<miscoForm>();
  return *f.misco;
}

OstivaForm& Ostiva() {
  auto& f = forms();
  if (!f.ostiva) f.ostiva = std::make_unique<OstivaForm>();
  return *f.ostiva;
}

bool vorlan_loaded() { return static_cast<bool>(forms().vorlan); }

void unload_main_window() {
  auto& f = forms();
  if (!f.vorlan) return;
  f.vorlan->Form_Unload();
  // The window is hidden and not destroyed, so references to it stay valid. A later Vorlan()
  // returns it without running Form_Load again.
  f.vorlan->hide();
}

void unload_all_forms() {
  auto& f = forms();
  // Destroying the window does not run Form_Unload; a caller that needs the clean-up runs
  // unload_main_window first.
  f.vorlan.reset();
  f.selem.reset();
  f.stipo.reset();
  f.misco.reset();
  f.ostiva.reset();
}

}  // namespace app
