// One picture's pixels in memory shared with the compositor (wl_shm), seen by Qt as a QImage.
#pragma once

#include <QImage>
#include <QSize>

struct wl_buffer;
struct wl_shm;

class ShmBuffer {
public:
    // Premultiplied ARGB32 pixels, which is wl_shm's ARGB8888 on little-endian machines. Check
    // IsValid(): memory may run out.
    ShmBuffer(wl_shm* shm, QSize pixels);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    bool IsValid() const { return m_buffer != nullptr; }
    QSize Pixels() const { return m_image.size(); }
    QImage& Image() { return m_image; }
    wl_buffer* Buffer() const { return m_buffer; }

    // Attached and not yet released by the compositor: it may still read the pixels.
    bool IsBusy() const { return m_busy; }
    void MarkAttached() { m_busy = true; }

private:
    static void OnRelease(void* data, wl_buffer* buffer);

    void* m_pixels = nullptr;
    std::size_t m_bytes = 0;
    wl_buffer* m_buffer = nullptr;
    QImage m_image;
    bool m_busy = false;
};
