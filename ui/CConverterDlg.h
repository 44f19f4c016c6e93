// The program's one window: the job list with its buttons, the head job's paths and progress,
// the queue tick that drives the jobs, and the notification-area icon. It starts hidden and
// lives on hidden; the notification-area icon shows and hides it.
#pragma once

#include "conversion/JobEngine.h"
#include "platform/Win32Types.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

class AppSettings;
class DesktopNotifier;
class CReportListCtrl;
class GuiMessageBoxService;
class QLineEdit;
class QProgressBar;
class SystemTrayIcon;
struct Mp3Source;

// The window is the job list that the job engine walks (JobRows); it shows what the engine decides.
class CConverterDlg : public QDialog, private JobRows {
    Q_OBJECT

public:
    explicit CConverterDlg(AppSettings& settings);
    ~CConverterDlg() override;

    // Builds the controls from the main dialog template, hidden, places the window at the bottom
    // right of the primary screen, starts both timers and installs the GUI message boxes.
    BOOL Create();
    // Stops every job (waiting a second when there are rows), removes the notification-area icon
    // and takes the window down. Messages posted afterwards are dropped.
    BOOL DestroyWindow();

    // The window's message entry: WM_TRAYNOTIFY, WM_COMMAND and WM_CLOSE.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Buttons, menu items and posted commands; TRUE when the command was handled.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Queues WindowProc(message, wParam, lParam) on the UI thread; callable from any thread.
    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // CConverterDlg_AddSourceFile.cpp
    // Turns one MP3 path into a job at the end of the list.
    void AddSourceFile(const std::string& path);
    // The same for a file found in a given folder: below the WAV folder it keeps its subfolder.
    void AddSourceFile(const Mp3Source& source);
    // A path handed over or dropped: a file becomes a job, a folder the jobs of its MP3 files; a
    // folder without any says so in a message box.
    void AddGivenPath(const std::string& path);
    // Starts the job's worker unless it has one or is done, when a core is free.
    void StartJobWorker(ConversionJob* job);

    // CConverterDlg_QueueTick.cpp
    // The once-a-second walk over the job list.
    void OnQueueTimer();

    // CConverterDlg_JobControl.cpp
    void StartSelectedJob();
    void StopSelectedJob();
    void DeleteSelectedJob();
    void ExitProgram();
    void AbortAllJobs();

    // CConverterDlg_OnNew.cpp
    // The "&New..." button: the open-file dialog.
    void OnNew();
    // CConverterDlg_HandOff.cpp
    // ID_HANDOFF: every file waiting in the hand-off mailbox becomes a job, in order.
    void OnHandOff();
    // ID_REFUSEDNAMES: a message box for each name a start could not hand over.
    void OnRefusedNames();

    // CConverterDlg_Tray.cpp
    // The notification-area icon's timer step: adds the icon, retried each second until it succeeds.
    void OnTrayIconTimer();
    // Builds menu 129 and runs it at the cursor; the chosen command is posted.
    void OnTrayMenu();
    void RemoveTrayIcon();

    // The window's position on a screen of `screenSize` for a window of `windowSize`: bottom right,
    // 20 pixels from the right and 40 from the bottom edge.
    // CConverterDlg.cpp
    static QPoint BottomRightPlacement(QSize screenSize, QSize windowSize);

    // For the tests: the window's parts as the user sees them.
    CReportListCtrl& JobList() const { return *m_listJobs; }
    QWidget* Control(int id) const;
    QProgressBar& Progress() const { return *m_progress; }
    // For the tests: the notifications go through `notifier` (on a bus of the test's own).
    void ReplaceNotifier(std::unique_ptr<DesktopNotifier> notifier);

protected:
    // CConverterDlg.cpp
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void moveEvent(QMoveEvent* event) override;
    // CConverterDlg_FileDrops.cpp
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // CConverterDlg.cpp
    void OnTimer(std::uintptr_t timerId);
    // Bottom right of the primary screen for the window's outer size, frame included.
    void PlaceAtBottomRight();
    // The close box: hides a visible window, shows a hidden one.
    void OnCloseBox();
    void OnOK();
    void OnQuit();
    // The owner of a dialog the window opens: the window itself while it is shown, so that tiling
    // compositors float the dialog above it.
    QWidget* DialogParent();
    // WM_TRAYNOTIFY: false for a mouse message the icon does not act on.
    bool OnTrayNotify(LPARAM mouseMessage);
    // Stops the timers, removes the icon and the message boxes, hides the window; runs once.
    void TakeDown();
    void OnJobListItemChanged();
    // CConverterDlg_DoneNotification.cpp
    // Counts a finished job for the notification: converted, failed or (stopped) neither.
    void NoteFinishedJob(const ConversionJob& job);
    // The list has just drained: the notification, when anything was converted or failed.
    void OnJobListDrained();
    static void PostQuitMessage(int exitCode);

    // CConverterDlg_QueueTick.cpp: the job list as the engine walks it.
    int Count() const override;
    ConversionJob* JobAt(int row) const override;
    void RemoveRow(int row) override;
    // Hides the window when the list drains, unless the program is exiting.
    void Drained() override;
    void ShowStatus(int row, const std::string& text) override;
    void ShowHead(const std::string& source, const std::string& dest, int percent) override;

    // CConverterDlg_JobControl.cpp
    ConversionJob* SelectedJob() const;
    void DeselectAllJobs();

    AppSettings& m_settings;
    QProgressBar* m_progress = nullptr;
    CReportListCtrl* m_listJobs = nullptr;
    QLineEdit* m_sourceEdit = nullptr;
    QLineEdit* m_destEdit = nullptr;
    QHash<int, QWidget*> m_controls;
    QIcon m_hIcon;
    QIcon m_hTrayIcon;
    int m_bExiting = 0;
    bool m_bDestroyed = false;
    // An X11 window learns its frame only once it is shown; the placement is then made again, once.
    bool m_bPlacedWithFrame = false;

    const std::uintptr_t m_idtTrayIcon;
    const std::uintptr_t m_idtQueue;
    QTimer m_trayIconTimer;
    QTimer m_queueTimer;

    std::unique_ptr<SystemTrayIcon> m_trayIcon;
    std::unique_ptr<GuiMessageBoxService> m_messageBoxes;
    std::unique_ptr<DesktopNotifier> m_notifier;
    // What became of the jobs that finished since the list last drained.
    int m_convertedSinceDrained = 0;
    int m_failedSinceDrained = 0;
    std::string m_lastWav;

    // Decides what becomes of the jobs; the rows above show it.
    std::unique_ptr<JobEngine> m_engine;
};
