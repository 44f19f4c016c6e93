/*
 * Builds and runs the main window. Create lays out the controls, wires the buttons to OnCommand,
 * and starts a repeating one-second tray-icon timer and a single-shot queue timer, both dispatched
 * through OnTimer by id. Button clicks, tray callbacks and posted messages all funnel into
 * WindowProc and OnCommand, which catch exceptions. TakeDown runs once, from DestroyWindow or the
 * destructor; after it sets m_bDestroyed, WindowProc and the queued slot callback do nothing.
 */
#include "ui/CConverterDlg.h"

#include "conversion/CoreBudget.h"
#include "platform/Window.h"
#include "res/DialogTemplate.h"
#include "res/StringTable.h"
#include "res/resource.h"
#include "settings/AppSettings.h"
#include "ui/CAboutDlg.h"
#include "ui/CReportListCtrl.h"
#include "ui/CSettingsDlg.h"
#include "ui/DesktopNotifier.h"
#include "ui/DialogLayout.h"
#include "ui/GuiMessageBoxService.h"
#include "ui/IconResources.h"
#include "ui/SystemTrayIcon.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>

namespace {

// The buttons whose clicks reach OnCommand with their ids.
constexpr int kCommandButtons[] = {IDC_NEW, IDC_START, IDC_STOP, IDC_DELETE, ID_SETTINGS, IDOK, ID_EXIT};

QString AppTitle() {
    return QString::fromUtf8(LoadStringResource(IDS_APP_TITLE));
}

} // namespace

// The timer ids are the window's address and that plus one, so they differ from each other. Tray
// mouse messages go straight into WindowProc, while tray menu commands are posted onto this
// thread's queue.
CConverterDlg::CConverterDlg(AppSettings& settings)
    : m_settings(settings), m_hIcon(LoadIconResource(IDI_MAIN)), m_hTrayIcon(LoadIconResource(IDI_TRAY)),
      m_idtTrayIcon(reinterpret_cast<std::uintptr_t>(this)),
      m_idtQueue(reinterpret_cast<std::uintptr_t>(this) + 1),
      m_trayIcon(std::make_unique<SystemTrayIcon>(
          [this](LPARAM mouseMessage) { WindowProc(WM_TRAYNOTIFY, 0, mouseMessage); },
          [this](WPARAM commandId) { PostMessage(WM_COMMAND, commandId, 0); })),
      m_engine(std::make_unique<JobEngine>(CoreBudget::ForThisMachine(),
                                           [this] { return m_settings.MapPriority(); })) {
    // A worker that ends frees a slot on its own thread: the next waiting job starts as soon as
    // this thread is free, not at the next tick.
    m_engine->SetSlotFreedListener([this] {
        // The listener runs on a worker's thread, so the restart is queued to this object's
        // thread. The m_bDestroyed check drops a restart arriving after TakeDown.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_bDestroyed) {
                    m_engine->StartWaitingJobs();
                }
            },
            Qt::QueuedConnection);
    });
}

CConverterDlg::~CConverterDlg() {
    // Clearing the listener first stops new restarts from being queued while the jobs are
    // released.
    m_engine->SetSlotFreedListener(nullptr);
    TakeDown();
    // Jobs whose workers have ended are freed; one still running keeps its record, which its
    // worker writes until it ends.
    if (m_listJobs != nullptr) {
        // Rows are walked from the last one down, so deleting a row never shifts one still to be
        // visited.
        for (int row = m_listJobs->GetItemCount() - 1; row >= 0; --row) {
            ConversionJob* job = JobAt(row);
            m_listJobs->DeleteItem(row);
            if (job != nullptr) {
                // The flag asks a worker that is still running to stop once its row is gone.
                job->m_bAbort = 1;
                m_engine->Release(job);
            }
        }
    }
}

BOOL CConverterDlg::Create() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The factory supplies the report list and the icon picture; every other control gets null.
    const CustomControlFactory factory = [this](const DialogControl& control, QWidget* parent) -> QWidget* {
        if (control.id == IDC_JOBLIST) {
            return new CReportListCtrl(parent);
        }
        if (control.kind == ControlKind::Icon) {
            auto* picture = new QLabel(parent);
            picture->setPixmap(m_hIcon.pixmap(32, 32));
            return picture;
        }
        return nullptr;
    };
    m_controls = BuildDialog(this, kMainDialogTemplate, factory);
    m_listJobs = static_cast<CReportListCtrl*>(m_controls.value(IDC_JOBLIST));
    m_progress = static_cast<QProgressBar*>(m_controls.value(IDC_PROGRESS));
    m_sourceEdit = static_cast<QLineEdit*>(m_controls.value(IDC_SOURCE));
    m_destEdit = static_cast<QLineEdit*>(m_controls.value(IDC_DEST));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    for (const int id : kCommandButtons) {
        connect(static_cast<QAbstractButton*>(m_controls.value(id)), &QAbstractButton::clicked, this,
                [this, id] { OnCommand(static_cast<WPARAM>(id), 0); });
    }
    connect(m_listJobs, &CReportListCtrl::itemChanged, this, &CConverterDlg::OnJobListItemChanged);

    setWindowIcon(m_hIcon);
    setAcceptDrops(true);
    // This first placement uses the frameless size; moveEvent places the window again once the
    // frame is known.
    PlaceAtBottomRight();

    m_trayIconTimer.setInterval(1000);
    connect(&m_trayIconTimer, &QTimer::timeout, this, [this] { OnTimer(m_idtTrayIcon); });
    m_trayIconTimer.start();
    // The queue timer fires once, a second from now; only a restart makes it fire again.
    m_queueTimer.setSingleShot(true);
    connect(&m_queueTimer, &QTimer::timeout, this, [this] { OnTimer(m_idtQueue); });
    m_queueTimer.start(1000);

    m_listJobs->m_nWidthFactor = 2;
    m_listJobs->AddColumn(0, QString::fromUtf8(LoadStringResource(IDS_COLUMN_SOURCE)), LVCFMT_LEFT);
    m_listJobs->AddColumn(1, QString::fromUtf8(LoadStringResource(IDS_COLUMN_STATUS)), LVCFMT_LEFT);

    // The service asks for its parent when a box is shown, so each box follows the window's
    // visibility at that moment.
    m_messageBoxes = std::make_unique<GuiMessageBoxService>(AppTitle(), [this] { return DialogParent(); });
    SetMessageBoxService(m_messageBoxes.get());
    m_notifier = std::make_unique<DesktopNotifier>();
    return TRUE;
}

BOOL CConverterDlg::DestroyWindow() {
    if (m_bDestroyed) {
        return FALSE;
    }
    try {
        // Aborting jobs and removing the icon may throw; TakeDown still runs, so the window goes
        // down in every case.
        AbortAllJobs();
        RemoveTrayIcon();
    } catch (...) {
        // The window goes all the same.
    }
    TakeDown();
    return TRUE;
}

void CConverterDlg::TakeDown() {
    if (m_bDestroyed) {
        return;
    }
    // The flag is set before anything is torn down, so a message or queued callback arriving
    // meanwhile is ignored.
    m_bDestroyed = true;
    m_trayIconTimer.stop();
    m_queueTimer.stop();
    m_trayIcon->Remove();
    if (m_messageBoxes != nullptr) {
        // Dismiss the boxes first, so that their workers leave Show and the service can go.
        m_messageBoxes->Close();
        // The global service pointer is cleared before the object is destroyed, so no box request
        // reaches a freed service.
        SetMessageBoxService(nullptr);
        m_messageBoxes.reset();
    }
    hide();
}

LRESULT CConverterDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_bDestroyed) {
        return 0;
    }
    switch (message) {
    // An exception is caught here rather than left to escape into the tray icon's callback.
    case WM_TRAYNOTIFY:
        try {
            return OnTrayNotify(lParam) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    // WM_CLOSE quits the program, while the close box only hides or shows the window.
    case WM_CLOSE:
        return OnCommand(IDCANCEL, 0);
    default:
        return 0;
    }
}

BOOL CConverterDlg::OnCommand(WPARAM wParam, LPARAM /*lParam*/) {
    try {
        switch (wParam) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnQuit();
            return TRUE;
        case IDC_NEW:
            OnNew();
            return TRUE;
        case IDC_START:
            StartSelectedJob();
            return TRUE;
        case IDC_STOP:
            StopSelectedJob();
            return TRUE;
        case IDC_DELETE:
            DeleteSelectedJob();
            return TRUE;
        case ID_EXIT:
            ExitProgram();
            return TRUE;
        case ID_TRAYMENU:
            OnTrayMenu();
            return TRUE;
        case ID_HANDOFF:
            OnHandOff();
            return TRUE;
        case ID_REFUSEDNAMES:
            OnRefusedNames();
            return TRUE;
        case ID_SETTINGS: {
            // The dialogs run modally inside this call, owned by the window only while it is
            // visible.
            CSettingsDlg settingsDialog(m_settings, DialogParent());
            settingsDialog.DoModal();
            return TRUE;
        }
        case ID_ABOUT: {
            CAboutDlg aboutBox(DialogParent());
            aboutBox.DoModal();
            return TRUE;
        }
        default:
            return FALSE;
        }
    } catch (...) {
        // A failed command leaves the window as it is.
        return FALSE;
    }
}

QWidget* CConverterDlg::DialogParent() {
    // While the window is hidden there is nothing to float above: the dialog is centred on the screen.
    return isVisible() ? this : nullptr;
}

void CConverterDlg::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // With a queued connection the call runs later on this object's thread, even when it is posted
    // from that thread.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { WindowProc(message, wParam, lParam); }, Qt::QueuedConnection);
}

void CConverterDlg::OnTimer(std::uintptr_t timerId) {
    if (timerId == m_idtQueue) {
        OnQueueTimer();
    } else if (timerId == m_idtTrayIcon) {
        OnTrayIconTimer();
    }
}

void CConverterDlg::PlaceAtBottomRight() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The offset is added to the screen's origin, so the window lands at the bottom right even
        // on a screen that is not at 0,0.
        move(area.topLeft() + BottomRightPlacement(area.size(), frameGeometry().size()));
    }
}

void CConverterDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Until the frame is known, the frame size equals the client size. The first move where they
    // differ triggers the single re-placement.
    if (!m_bPlacedWithFrame && frameGeometry().size() != size()) {
        m_bPlacedWithFrame = true;
        PlaceAtBottomRight();
    }
}

void CConverterDlg::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the close box from closing the window; OnCloseBox toggles its
    // visibility instead.
    event->ignore();
    OnCloseBox();
}

void CConverterDlg::reject() {
    // Escape and other rejections quit the program by the same path as IDCANCEL.
    OnCommand(IDCANCEL, 0);
}

void CConverterDlg::OnCloseBox() {
    if (isVisible()) {
        hide();
    } else {
        show();
        // showNormal also restores a minimized window.
        showNormal();
    }
}

void CConverterDlg::OnOK() {
    hide();
}

void CConverterDlg::OnQuit() {
    // Quitting is queued, so the command handler returns before the event loop exits.
    PostQuitMessage(0);
}

void CConverterDlg::PostQuitMessage(int exitCode) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

void CConverterDlg::OnJobListItemChanged() {
    const int selected = m_listJobs->GetSelectedItem(-1);
    bool running = false;
    // -1 stands for no selection. A job counts as running while m_hThread is non-zero.
    if (selected != -1) {
        const ConversionJob* job = JobAt(selected);
        running = job != nullptr && job->m_hThread != 0;
    }
    // Start and Stop are never enabled together; Delete needs only a selection.
    m_controls.value(IDC_START)->setEnabled(selected != -1 && !running);
    m_controls.value(IDC_STOP)->setEnabled(selected != -1 && running);
    m_controls.value(IDC_DELETE)->setEnabled(selected != -1);
}

QPoint CConverterDlg::BottomRightPlacement(QSize screenSize, QSize windowSize) {
    // For a 1920x1080 screen and a 400x300 window, the position is 1500,740.
    return {screenSize.width() - windowSize.width() - 20, screenSize.height() - windowSize.height() - 40};
}

QWidget* CConverterDlg::Control(int id) const {
    return m_controls.value(id);
}
