#include "tessaryn/platform/desktop/linux/workspace/x11_display.hpp"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/platform/desktop/linux/workspace/window_creator.hpp"
#include "tessaryn/platform/desktop/linux/workspace/window_stacking.hpp"
#include "tessaryn/platform/desktop/linux/workspace/xcb_reply.hpp"

namespace tessaryn::desktop::workspace {

namespace {

// Window properties that naming reads are short; a longer one is cut.
constexpr std::uint32_t maximumPropertyWords = 1024;

}  // namespace

std::unique_ptr<X11Display> X11Display::open(const std::string& name) {
  if (name.empty()) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(name.c_str(), &screenNumber);
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    return nullptr;
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int skipped = 0; skipped < screenNumber && screens.rem > 0; ++skipped) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<X11Display>(new X11Display(connection, screens.data->root));
}

X11Display::X11Display(xcb_connection_t* connection, std::uint32_t root) : connection_(connection), root_(root) {
  activeWindowAtom_ = atom("_NET_ACTIVE_WINDOW");
  pidAtom_ = atom("_NET_WM_PID");
  knowsCreators_ = WindowCreator::isKnowable(connection_);
}

X11Display::~X11Display() { xcb_disconnect(connection_); }

bool X11Display::isAlive() const { return xcb_connection_has_error(connection_) == 0; }

std::uint32_t X11Display::atom(const char* name) {
  const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
  return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

std::optional<std::string> X11Display::property(std::uint32_t window, std::uint32_t property, std::uint32_t type) {
  if (property == XCB_ATOM_NONE) return std::nullopt;
  const auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, maximumPropertyWords);
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  return std::string(bytes, static_cast<std::size_t>(length));
}

std::optional<ActiveWindow> X11Display::activeWindow() {
  const auto active = property(root_, activeWindowAtom_, XCB_ATOM_WINDOW);
  if (!active || active->size() < sizeof(std::uint32_t)) return std::nullopt;
  ActiveWindow window;
  std::memcpy(&window.window, active->data(), sizeof(std::uint32_t));
  if (window.window == XCB_WINDOW_NONE) return std::nullopt;

  if (knowsCreators_) window.creatorPid = WindowCreator::processOf(connection_, window.window);
  // Any client may write the property; the server alone knows what it shows.
  if (!WindowStacking::isShownInFront(connection_, root_, window.window, window.creatorPid)) return std::nullopt;

  if (const auto pid = property(window.window, pidAtom_, XCB_ATOM_CARDINAL); pid && pid->size() >= 4) {
    std::uint32_t value = 0;
    std::memcpy(&value, pid->data(), sizeof(value));
    if (value > 0 && value <= static_cast<std::uint32_t>(INT32_MAX)) window.pid = static_cast<int>(value);
  }
  // WM_CLASS holds the instance and the class, each ended by a zero byte. Its bytes come from the
  // application, so they are made valid text here.
  if (const auto names = property(window.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
    const std::string_view both(*names);
    const auto zero = both.find('\0');
    window.instance = repairUtf8(both.substr(0, zero));
    if (zero != std::string_view::npos) {
      const auto rest = both.substr(zero + 1);
      window.windowClass = repairUtf8(rest.substr(0, rest.find('\0')));
    }
  }
  return window;
}

std::optional<double> X11Display::secondsSinceInput() {
  const auto cookie = xcb_screensaver_query_info(connection_, root_);
  XcbReply<xcb_screensaver_query_info_reply_t> reply(xcb_screensaver_query_info_reply(connection_, cookie, nullptr));
  if (!reply) return std::nullopt;
  return reply->ms_since_user_input / 1000.0;
}

}  // namespace tessaryn::desktop::workspace
