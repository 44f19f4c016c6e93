/*
 * Records shown messages under one mutex, and one condition variable wakes both the tests waiting
 * for new messages and the boxes held open until Release.
 */
#include "tests/support/RecordingMessageBoxService.h"

RecordingMessageBoxService::RecordingMessageBoxService(bool holdOpen) : m_holdOpen(holdOpen) {}

int RecordingMessageBoxService::Show(const std::string& text, UINT type, const std::string& subject) {
    std::unique_lock guard(m_lock);
    // The message is recorded and announced before any holding, so WaitForMessages sees a box that
    // is still up.
    m_messages.push_back({text, type, subject});
    m_changed.notify_all();
    // Once Release clears the flag under the lock, every held Show returns IDOK.
    m_changed.wait(guard, [this] { return !m_holdOpen; });
    return IDOK;
}

std::vector<RecordingMessageBoxService::Message> RecordingMessageBoxService::Messages() const {
    std::lock_guard guard(m_lock);
    return m_messages;
}

bool RecordingMessageBoxService::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return m_messages.size() >= count; });
}

void RecordingMessageBoxService::Release() {
    std::lock_guard guard(m_lock);
    m_holdOpen = false;
    m_changed.notify_all();
}
