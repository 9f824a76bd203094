#include "support/desktop/hostile_bus_client.hpp"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdlib>

namespace tessaryn::testing {

namespace {

constexpr const char* daemonName = "org.freedesktop.DBus";
constexpr const char* daemonPath = "/org/freedesktop/DBus";

}  // namespace

HostileBusClient::HostileBusClient(const std::string& address) {
  if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
      sd_bus_start(bus_) < 0) {
    ADD_FAILURE() << "the hostile client could not reach the bus at " << address;
  }
}

HostileBusClient::~HostileBusClient() { sd_bus_flush_close_unref(bus_); }

std::vector<std::string> HostileBusClient::connectionsOf(pid_t pid) {
  std::vector<std::string> names;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus_, daemonName, daemonPath, daemonName, "ListNames", nullptr, &reply, nullptr) < 0) {
    return names;
  }
  char** listed = nullptr;
  sd_bus_message_read_strv(reply, &listed);
  sd_bus_message_unref(reply);
  const char* own = nullptr;
  sd_bus_get_unique_name(bus_, &own);
  for (char** name = listed; name != nullptr && *name != nullptr; ++name) {
    if ((*name)[0] == ':' && std::string(*name) != own && processOf(*name) == pid) names.emplace_back(*name);
    std::free(*name);
  }
  std::free(static_cast<void*>(listed));
  return names;
}

bool HostileBusClient::send(const std::string& destination, std::size_t bytes) {
  sd_bus_message* message = nullptr;
  const std::string payload(bytes, 'h');
  bool sent = sd_bus_message_new_signal(bus_, &message, "/org/example/Hostile", "org.example.Hostile", "Flood") >= 0 &&
              sd_bus_message_set_destination(message, destination.c_str()) >= 0 &&
              sd_bus_message_append(message, "s", payload.c_str()) >= 0 && sd_bus_send(bus_, message, nullptr) >= 0;
  sd_bus_message_unref(message);
  sent = sent && sd_bus_flush(bus_) >= 0;
  // The bus handles a client's messages in order: once it answers this, it has queued the signal.
  sd_bus_message* reply = nullptr;
  sent = sent && sd_bus_call_method(bus_, daemonName, daemonPath, daemonName, "GetId", nullptr, &reply, nullptr) >= 0;
  sd_bus_message_unref(reply);
  return sent;
}

pid_t HostileBusClient::processOf(const char* name) {
  sd_bus_message* reply = nullptr;
  std::uint32_t pid = 0;
  if (sd_bus_call_method(bus_, daemonName, daemonPath, daemonName, "GetConnectionUnixProcessID", nullptr, &reply, "s",
                         name) >= 0) {
    sd_bus_message_read(reply, "u", &pid);
  }
  sd_bus_message_unref(reply);
  return static_cast<pid_t>(pid);
}

}  // namespace tessaryn::testing
