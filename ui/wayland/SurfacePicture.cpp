/*
 * Keeps a small pool of shared-memory buffers for one surface, paints each frame into one the
 * compositor is not reading, then attaches, damages and commits it.
 */
#include "ui/wayland/SurfacePicture.h"

#include <algorithm>
#include <wayland-client.h>

namespace {

// More than this means the compositor holds on to buffers; the oldest are dropped.
constexpr std::size_t kMaxBuffers = 3;

} // namespace

SurfacePicture::SurfacePicture(wl_shm* shm, wl_surface* surface) : m_shm(shm), m_surface(surface) {}

ShmBuffer* SurfacePicture::FreeBuffer(QSize pixels) {
    // Idle buffers of another size, left over from an earlier size or scale, are dropped; busy
    // ones stay until the compositor releases them.
    std::erase_if(m_buffers,
                  [&](const auto& buffer) { return !buffer->IsBusy() && buffer->Pixels() != pixels; });
    for (const auto& buffer : m_buffers) {
        if (!buffer->IsBusy()) {
            return buffer.get();
        }
    }
    auto made = std::make_unique<ShmBuffer>(m_shm, pixels);
    if (!made->IsValid()) {
        return nullptr;
    }
    if (m_buffers.size() >= kMaxBuffers) {
        m_buffers.erase(m_buffers.begin());
    }
    m_buffers.push_back(std::move(made));
    return m_buffers.back().get();
}

void SurfacePicture::Show(QSize size, int scale, const Painter& paint) {
    // At scale 2 a 24x24 surface gets a 48x48 buffer; the device pixel ratio lets paint keep
    // drawing in 24x24 coordinates.
    ShmBuffer* buffer = FreeBuffer(size * scale);
    if (buffer == nullptr) {
        return;
    }
    QImage& image = buffer->Image();
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(painter);
    }
    wl_surface_set_buffer_scale(m_surface, scale);
    wl_surface_attach(m_surface, buffer->Buffer(), 0, 0);
    wl_surface_damage(m_surface, 0, 0, size.width(), size.height());
    buffer->MarkAttached();
    wl_surface_commit(m_surface);
}
