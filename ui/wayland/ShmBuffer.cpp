/*
 * Allocates a memfd of width*4*height bytes, maps it for Qt and hands it to the compositor as an
 * ARGB8888 wl_buffer. Any failure leaves m_buffer null, so IsValid() is false.
 */
#include "ui/wayland/ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

ShmBuffer::ShmBuffer(wl_shm* shm, QSize pixels) {
    // E.g. 48x48 pixels give a stride of 192 and 9216 bytes; an empty size makes no buffer.
    const int stride = pixels.width() * 4;
    m_bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(pixels.height());
    if (m_bytes == 0) {
        return;
    }
    const int fd = memfd_create("larkspur-picture", MFD_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (ftruncate(fd, static_cast<off_t>(m_bytes)) == 0) {
        void* mapped = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            m_pixels = mapped;
            wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(m_bytes));
            m_buffer = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride,
                                                 WL_SHM_FORMAT_ARGB8888);
            // The buffer keeps the pool's memory; the pool itself is no longer needed.
            wl_shm_pool_destroy(pool);
            static const wl_buffer_listener listener{&ShmBuffer::OnRelease};
            wl_buffer_add_listener(m_buffer, &listener, this);
            m_image = QImage(static_cast<uchar*>(m_pixels), pixels.width(), pixels.height(), stride,
                             QImage::Format_ARGB32_Premultiplied);
        }
    }
    // The mapping and the buffer hold the memory, so the descriptor is closed on every path once
    // it was opened.
    close(fd);
}

ShmBuffer::~ShmBuffer() {
    // The image points into the mapping, so it is dropped before munmap.
    m_image = QImage();
    if (m_buffer != nullptr) {
        wl_buffer_destroy(m_buffer);
    }
    if (m_pixels != nullptr) {
        munmap(m_pixels, m_bytes);
    }
}

void ShmBuffer::OnRelease(void* data, wl_buffer* /*buffer*/) {
    // The compositor no longer reads the pixels, so they may be drawn again.
    static_cast<ShmBuffer*>(data)->m_busy = false;
}
