/*
 * Works out the screen rectangle to read around the pointer, cut clear of a covering popup, and
 * reads it from an X11 server on a connection that TX11Screen opens for itself. TImpl holds that
 * connection, the first screen, the _NET_WM_PID atom and a cached MIT-SHM segment; the constructor
 * fills them, and Available() is false when it could not connect. Pointer() walks down the window
 * tree to find the process of the window under the pointer. Grab() clips a rectangle to the screen
 * and copies its pixels, through the shared segment when the server offers it and through a plain
 * GetImage reply otherwise.
 */
#include "desktop/ScreenStrip.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ui {

namespace {

const QSize kStripSize(320, 48);
// Half the height of a line of text on the screen, above and below the pointer.
constexpr int kLineHalf = 8;

// Owns an xcb reply or error, which xcb allocates with malloc, and frees it when it leaves scope.
template <typename T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
TReply<T> Reply(T* reply) {
  return TReply<T>(reply, &std::free);
}

}  // namespace

QRect StripAround(QPoint at) {
  // Centres the strip on at: at (500, 300) gives a top left of (340, 276), so x runs 340 to 659
  // and y 276 to 323; what lies off the screen is cut later by Grab.
  return QRect(at - QPoint(kStripSize.width() / 2, kStripSize.height() / 2), kStripSize);
}

std::optional<QRect> StripBeside(QPoint at, const QRect& cover) {
  QRect strip = StripAround(at);
  if (!strip.intersects(cover)) return strip;
  // A cover whose top is more than kLineHalf below the pointer lies under its line, so the strip
  // stops one pixel above it: at (500, 300) with a cover top of 310 (past 308) gives y 276 to 309.
  if (cover.top() > at.y() + kLineHalf) {
    strip.setBottom(cover.top() - 1);
  } else if (cover.bottom() < at.y() - kLineHalf) {
    strip.setTop(cover.bottom() + 1);
  } else {
    // The cover reaches the band eight pixels above and below the pointer, where the word lies.
    return std::nullopt;
  }
  return strip;
}

struct TX11Screen::TImpl {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_atom_t pidAtom = XCB_ATOM_NONE;
  // True when the server answered the MIT-SHM version query.
  bool shm = false;
  xcb_shm_seg_t segment = 0;
  void* memory = nullptr;
  std::size_t size = 0;

  ~TImpl() {
    DropSegment();
    if (connection != nullptr) xcb_disconnect(connection);
  }

  void DropSegment() {
    if (memory == nullptr) return;
    xcb_shm_detach(connection, segment);
    // Sends the detach now rather than leaving it in xcb's output buffer.
    xcb_flush(connection);
    shmdt(memory);
    memory = nullptr;
    size = 0;
  }

  // A shared segment of at least bytes, attached to the server; false when none can be had.
  bool Segment(std::size_t bytes) {
    // A segment already large enough is reused; a new one is made only for a larger grab.
    if (memory != nullptr && size >= bytes) return true;
    DropSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* at = shmat(id, nullptr, 0);
    // shmat reports failure as (void*)-1, not null; the unattached segment is marked for removal
    // so it does not stay behind.
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    segment = xcb_generate_id(connection);
    const auto cookie = xcb_shm_attach_checked(connection, segment, static_cast<uint32_t>(id), 0);
    // xcb_request_check waits until the server has handled the attach, so the server holds the
    // segment before the removal mark below.
    const TReply<xcb_generic_error_t> error = Reply(xcb_request_check(connection, cookie));
    // Once both sides hold it the segment goes with its last user: nothing lingers after us.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
      shmdt(at);
      return false;
    }
    memory = at;
    size = bytes;
    return true;
  }

  qint64 PidOf(xcb_window_t window) {
    // 0 also when the server had no _NET_WM_PID atom.
    if (pidAtom == XCB_ATOM_NONE) return 0;
    const auto reply = Reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // One 32-bit CARDINAL at offset 0; anything but exactly four bytes counts as unknown.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return 0;
    std::uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), 4);
    return pid;
  }
};

TX11Screen::TX11Screen() : impl_(std::make_unique<TImpl>()) {
  if (std::getenv("DISPLAY") == nullptr) return;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even on failure, and it must still be disconnected.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return;
  }
  impl_->connection = connection;
  impl_->screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const char name[] = "_NET_WM_PID";
  const auto atom = Reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr));
  if (atom) impl_->pidAtom = atom->atom;
  const auto shm =
      Reply(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
  impl_->shm = shm != nullptr;
}

TX11Screen::~TX11Screen() = default;

bool TX11Screen::Available() const { return impl_->screen != nullptr; }

std::optional<TPointerPlace> TX11Screen::Pointer() {
  if (!Available()) return std::nullopt;
  xcb_connection_t* connection = impl_->connection;
  auto reply = Reply(xcb_query_pointer_reply(
      connection, xcb_query_pointer(connection, impl_->screen->root), nullptr));
  // same_screen is 0 when the pointer is on another screen, whose coordinates do not belong to
  // this root.
  if (!reply || reply->same_screen == 0) return std::nullopt;
  TPointerPlace place{QPoint(reply->root_x, reply->root_y), 0};
  // Down from the top-level window under the pointer (a frame of the window manager, maybe) to
  // the program's window that names its process.
  xcb_window_t window = reply->child;
  // Stops at the first window carrying a pid, at a window with no child under the pointer, or
  // after eight levels.
  for (int depth = 0; window != XCB_WINDOW_NONE && depth < 8 && place.pid == 0; ++depth) {
    place.pid = impl_->PidOf(window);
    reply =
        Reply(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr));
    window = reply ? reply->child : xcb_window_t{XCB_WINDOW_NONE};
  }
  return place;
}

TStrip TX11Screen::Grab(QRect rect) {
  TStrip strip;
  if (!Available()) {
    strip.failure = QStringLiteral("读不到屏幕：没有 X11 显示");
    return strip;
  }
  const xcb_screen_t* screen = impl_->screen;
  // Clipping keeps the 16-bit request fields in range: a strip at (10, 5) with top left (-150,
  // -19) becomes (0, 0) to (169, 28), 170 by 29 pixels.
  rect &= QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  if (rect.isEmpty()) {
    strip.failure = QStringLiteral("指针不在屏幕上");
    return strip;
  }
  strip.origin = rect.topLeft();
  xcb_connection_t* connection = impl_->connection;
  const auto x = static_cast<int16_t>(rect.x());
  const auto y = static_cast<int16_t>(rect.y());
  const auto width = static_cast<uint16_t>(rect.width());
  const auto height = static_cast<uint16_t>(rect.height());
  // Four bytes a pixel: the 170 by 29 strip needs 19720 bytes.
  const std::size_t bytes = std::size_t{width} * height * 4;
  // Only the server's usual 32 bits a pixel (depth 24 or 32) is read.
  if (screen->root_depth != 24 && screen->root_depth != 32) {
    strip.failure = QStringLiteral("读不到屏幕：不支持这种颜色深度");
    return strip;
  }
  // Any failure here, no segment or no reply, falls through to the plain GetImage below.
  if (impl_->shm && impl_->Segment(bytes)) {
    const auto reply = Reply(xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, screen->root, x, y, width, height, ~0U,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, impl_->segment, 0),
        nullptr));
    if (reply) {
      // copy() takes the pixels out of the segment, which the next Grab writes over.
      strip.image = QImage(static_cast<const uchar*>(impl_->memory), width, height, width * 4,
                           QImage::Format_RGB32)
                        .copy();
      return strip;
    }
  }
  const auto reply = Reply(xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, x, y, width, height, ~0U),
      nullptr));
  // A reply shorter than width*height*4 bytes would be read past its end, so it counts as refused.
  if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < bytes) {
    strip.failure = QStringLiteral("读不到屏幕：X 服务器拒绝了");
    return strip;
  }
  // copy() is needed because the reply and its data are freed when Grab returns.
  strip.image =
      QImage(xcb_get_image_data(reply.get()), width, height, width * 4, QImage::Format_RGB32)
          .copy();
  return strip;
}

}  // namespace ui
