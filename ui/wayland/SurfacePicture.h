// Paints a wl_surface's content with QPainter: each picture goes into a shared-memory buffer the
// compositor is not reading, at the output's scale so it stays sharp on HiDPI screens.
#pragma once

#include "ui/wayland/ShmBuffer.h"

#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

struct wl_shm;
struct wl_surface;

class SurfacePicture {
public:
    using Painter = std::function<void(QPainter& painter)>;

    SurfacePicture(wl_shm* shm, wl_surface* surface);

    // Paints `size` (in surface coordinates) with `paint` at `scale`, attaches it and commits.
    void Show(QSize size, int scale, const Painter& paint);

private:
    // A buffer of that many pixels that the compositor has released, made if there is none.
    ShmBuffer* FreeBuffer(QSize pixels);

    wl_shm* m_shm;
    wl_surface* m_surface;
    std::vector<std::unique_ptr<ShmBuffer>> m_buffers;
};
