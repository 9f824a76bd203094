#include "support/desktop/front_window.hpp"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tessaryn::testing {

namespace {

constexpr std::uint16_t width = 800;
constexpr std::uint16_t height = 600;

xcb_connection_t* connectToDisplay(int& screenNumber) {
  xcb_connection_t* connection = xcb_connect(std::getenv("DISPLAY"), &screenNumber);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    throw std::runtime_error("Could not reach the X display.");
  }
  return connection;
}

const xcb_screen_t& screenOf(xcb_connection_t* connection, int screenNumber) {
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int skipped = 0; skipped < screenNumber; ++skipped) xcb_screen_next(&screens);
  return *screens.data;
}

std::uint32_t atomOf(xcb_connection_t* connection, const char* name) {
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const std::uint32_t found = reply != nullptr ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
  std::free(reply);
  return found;
}

}  // namespace

FrontWindow::FrontWindow(const std::string& windowClass, const std::string& title, Shown shown) {
  int screenNumber = 0;
  connection_ = connectToDisplay(screenNumber);
  const xcb_screen_t& screen = screenOf(connection_, screenNumber);
  root_ = screen.root;
  window_ = xcb_generate_id(connection_);
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, 0, nullptr);

  std::string instance = windowClass;
  std::ranges::transform(instance, instance.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string classes = instance + '\0' + windowClass + '\0';
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(classes.size()), classes.data());
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  if (shown == Shown::never) {
    xcb_flush(connection_);
    return;
  }
  xcb_map_window(connection_, window_);
  xcb_flush(connection_);
  activate();
}

FrontWindow::~FrontWindow() {
  xcb_destroy_window(connection_, window_);
  xcb_flush(connection_);
  xcb_disconnect(connection_);
}

std::uint32_t FrontWindow::atom(const char* name) { return atomOf(connection_, name); }

// As a pager asks: a client message to the root window, which the window manager acts on.
void FrontWindow::activate() {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window_;
  event.type = atom("_NET_ACTIVE_WINDOW");
  event.data.data32[0] = 2;  // The request comes from a pager.
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection_);
}

void writeActiveWindow(std::uint32_t window) {
  int screenNumber = 0;
  xcb_connection_t* connection = connectToDisplay(screenNumber);
  const xcb_window_t root = screenOf(connection, screenNumber).root;
  const std::uint32_t property = atomOf(connection, "_NET_ACTIVE_WINDOW");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_WINDOW, 32, 1, &window);
  // The server answers requests in order, so once this is answered it holds the property.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);
}

}  // namespace tessaryn::testing
