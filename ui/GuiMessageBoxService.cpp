/*
 * Shows warning boxes for callers on any thread. A worker's Show queues Open onto the object's
 * thread and sleeps on m_changed until Answer marks its request answered. Answer is called from
 * the box's finished signal or from Close. m_requests holds unanswered requests, m_waitingThreads
 * counts blocked callers, and m_closing turns later requests away, all guarded by m_lock. Every
 * answer given is IDOK.
 */
#include "ui/GuiMessageBoxService.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <algorithm>

namespace {

// Pixels each new box is shifted right and down from the newest box that is up.
constexpr int kCascadeStep = 28;

} // namespace

GuiMessageBoxService::GuiMessageBoxService(QString caption, std::function<QWidget*()> parent)
    : m_caption(std::move(caption)), m_parent(std::move(parent)) {}

GuiMessageBoxService::~GuiMessageBoxService() {
    Close();
}

void GuiMessageBoxService::Close() {
    std::vector<std::shared_ptr<Request>> requests;
    {
        std::lock_guard guard(m_lock);
        m_closing = true;
        // A copy, so boxes can be deleted and answered without holding the lock, which Answer
        // takes itself.
        requests = m_requests;
    }
    for (const auto& request : requests) {
        delete request->box;
        Answer(request, IDOK);
    }
    std::unique_lock guard(m_lock);
    // Waits until every worker blocked in Show has woken and left.
    m_changed.wait(guard, [this] { return m_waitingThreads == 0; });
}

int GuiMessageBoxService::Show(const std::string& text, UINT /*type*/, const std::string& subject) {
    auto request = std::make_shared<Request>();
    request->text = QString::fromLocal8Bit(text);
    request->subject = QFile::decodeName(subject.c_str());

    if (QThread::currentThread() == thread()) {
        // Asked on the UI thread itself: nobody else could show the box, so it runs here.
        std::unique_ptr<QMessageBox> box(MakeBox(*request));
        // exec runs a nested event loop until the box is dismissed; the type argument is ignored.
        box->exec();
        return IDOK;
    }

    std::unique_lock guard(m_lock);
    // After Close, a request gets IDOK at once, without a box.
    if (m_closing) {
        return IDOK;
    }
    m_requests.push_back(request);
    ++m_waitingThreads;
    // Queued, so Open runs on the object's thread when its event loop gets to it.
    QMetaObject::invokeMethod(
        this, [this, request] { Open(request); }, Qt::QueuedConnection);
    m_changed.wait(guard, [&request] { return request->answered; });
    // Decremented, then notified, so Close, waiting for zero, sees this thread has left.
    --m_waitingThreads;
    const int result = request->result;
    guard.unlock();
    m_changed.notify_all();
    return result;
}

void GuiMessageBoxService::ShowWithoutWaiting(const std::string& text, const std::string& subject) {
    auto request = std::make_shared<Request>();
    request->text = QString::fromLocal8Bit(text);
    request->subject = QFile::decodeName(subject.c_str());
    {
        std::lock_guard guard(m_lock);
        if (m_closing) {
            return;
        }
        m_requests.push_back(request);
    }
    // Not counted in m_waitingThreads, since nothing waits on this request.
    Open(request);
}

QMessageBox* GuiMessageBoxService::MakeBox(const Request& request) const {
    auto* box = new QMessageBox(QMessageBox::Warning, m_caption, request.text, QMessageBox::Ok, m_parent());
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(request.subject);
    // A file name is never markup, whatever characters it holds.
    if (auto* subjectLabel = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        subjectLabel->setTextFormat(Qt::PlainText);
    }
    return box;
}

void GuiMessageBoxService::Open(const std::shared_ptr<Request>& request) {
    QMessageBox* box = MakeBox(*request);
    QMessageBox* newestOpen = nullptr;
    {
        std::lock_guard guard(m_lock);
        // Answered already, by Close, before this queued call ran: the new box is discarded.
        if (request->answered) {
            delete box;
            return;
        }
        for (const auto& other : m_requests) {
            // The last request in m_requests that has a box becomes the anchor for cascading.
            newestOpen = other->box != nullptr ? other->box : newestOpen;
        }
        request->box = box;
    }
    if (newestOpen != nullptr) {
        // Cascaded, so that every box that is up can be seen.
        box->adjustSize();
        box->move(newestOpen->geometry().topLeft() + QPoint(kCascadeStep, kCascadeStep));
    }
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, request] { Answer(request, IDOK); });
    box->show();
}

void GuiMessageBoxService::Answer(const std::shared_ptr<Request>& request, int result) {
    {
        std::lock_guard guard(m_lock);
        request->answered = true;
        request->result = result;
        request->box = nullptr;
        // Removing the request keeps m_requests to those still awaiting an answer.
        std::erase(m_requests, request);
    }
    m_changed.notify_all();
}
