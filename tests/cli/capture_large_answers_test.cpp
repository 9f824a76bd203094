// "capture" of a window whose application answers more than a read could use: one text far larger
// than it claims, or many texts that are each of a size a read takes but together far more. The
// recorder's resident peak stays within the 64 MiB that a read may grow by, and what passes it, and
// the capture says that it was limited. A text that claimed 10 characters and answered 100 MiB took
// the recorder from 10 MiB to 210 MiB, and lost the rest of the window; 24 texts of 6 MiB took it to
// 160 MiB; 28 texts in view that claimed 10 characters and answered 1.5 MiB each took it to 94 MiB,
// every answer held while each text was copied out of it. An answer too long to take is dropped and its question ends
// at once; messages too long to take that another client of the bus sends the recorder cut none of its questions off,
// nor pile up between its reads: 14 s of them, while nothing read the connection, left 882 MiB queued ahead of the
// next read's answers.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture_parent.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/process_memory.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "LargeAnswers";
constexpr const char* steadyText = "The release notes were filed and the next step was agreed.";
// What a read may grow the recorder's resident memory by.
constexpr double residentGrowthMiB = 64;
constexpr std::size_t mebibyte = std::size_t{1} << 20;

struct LargeAnswers {
  const char* what;
  int texts;
  std::size_t textBytes;
  /// The characters each text claims to hold; nothing for its own count.
  std::optional<std::int32_t> claimed;
  /// What the recorder may grow by past the read's growth. The growth is looked at between
  /// answers, so answers that are read pass it by the one that took it past, held and decoded; an
  /// answer refused before it is read passes it by nothing.
  double overshootMiB;
  /// Whether the line of text beside them is captured: answers read until the read's memory is
  /// spent end the read before its walk reaches the line.
  bool keepsTheLine;
  /// Whether the capture says it was limited: answers that together fit in what a read may grow by
  /// are all read, even though each is far longer than its text.
  bool limited = true;
  /// How far apart the labels stand, from the top of the window down: those past its bottom are out
  /// of view.
  std::int32_t spacing = 20;
};

// A window of a line of text and `texts` labels that each answer `textBytes` for any range asked.
std::vector<BusPageNode> windowOf(const LargeAnswers& answers) {
  std::vector<BusPageNode> nodes;
  nodes.push_back({.role = ATSPI_ROLE_APPLICATION, .name = "Answers", .children = {1}});
  nodes.push_back(
      {.role = ATSPI_ROLE_FRAME, .name = "Answers", .active = true, .extents = {0, 0, 800, 600}, .children = {2}});
  nodes.push_back({.role = ATSPI_ROLE_LABEL, .text = steadyText, .extents = {10, 10, 700, 20}});
  for (int text = 0; text < answers.texts; ++text) {
    nodes[1].children.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({.role = ATSPI_ROLE_LABEL,
                     .text = std::string(answers.textBytes, static_cast<char>('a' + text % 26)),
                     .extents = {10, 40 + answers.spacing * text, 700, 20},
                     .textAnswers = BusPageNode::TextAnswers::whole,
                     .characterCount = answers.claimed});
  }
  return nodes;
}

bool endsSample(const ActivityRecorderEvent& event) { return event.state != "ready" && event.state != "observation"; }

bool isLimited(const ActivityRecorderEvent& event) {
  return event.observation && event.observation->captureLimited == true;
}

bool isObservation(const ActivityRecorderEvent& event) { return event.observation.has_value(); }

bool holdsTheLine(const ActivityRecorderEvent& event) {
  return event.observation && event.observation->text.find(steadyText) != std::string::npos;
}

TEST(CaptureOfLargeAnswers, StaysWithinTheMemoryOfARead) {
  if (!systemAllocator) GTEST_SKIP() << "the sanitizer's allocator is no measure of the recorder's memory";
  const LargeAnswers cases[] = {
      {"a text that claims 10 characters and answers 100 MiB", 1, 100 * mebibyte, 10, 0, true},
      {"24 texts of 6 MiB", 24, 6 * mebibyte, std::nullopt, 2 * 6, false},
      {"12 texts that claim 10 characters and answer 16 MiB", 12, 16 * mebibyte, 10, 17, false},
      // Those in view fit in what a read may grow by, and all 48 would not; they are few enough to come
      // within the read's time on a busy machine, where 28 did not (their texts were counted unread).
      {"48 texts, 16 in view, that claim 10 characters and answer 1.5 MiB", 48, 3 * mebibyte / 2, 10, 0, true, false,
       35},
  };
  for (const auto& answers : cases) {
    SCOPED_TRACE(answers.what);
    FrontBusApplication application(windowOf(answers), title);
    ASSERT_TRUE(application.ready()) << "the application did not come to the front";
    // Capture runs, with the desktop's connections made, before the application may be read.
    Parent parent;
    parent.send(startAllowing("org.example.Nothing"));
    ASSERT_TRUE(parent.untilState("excluded"));
    const double atRest = statusMiB(parent.pid(), "VmRSS");
    parent.send(startAllowing(application.identifier()));
    ASSERT_TRUE(parent.untilState("ready"));
    const auto ended = parent.until(endsSample);
    ASSERT_TRUE(ended) << "the first read never ended";
    const double peak = statusMiB(parent.pid(), "VmHWM");
    std::cout << answers.what << ": the recorder rested at " << atRest << " MiB and peaked at " << peak << " MiB\n";
    EXPECT_LE(peak, atRest + residentGrowthMiB + answers.overshootMiB);
    EXPECT_EQ(std::ranges::any_of(parent.seen(), isLimited), answers.limited) << "captureLimited is wrong";
    if (answers.keepsTheLine) {
      EXPECT_TRUE(std::ranges::any_of(parent.seen(), holdsTheLine)) << "the rest of the window was lost";
    }
    EXPECT_EQ(parent.finish(), 0);
  }
}

// The time a read may take when an answer it waits for is dropped: far less than the 1 s that a
// batch waits for answers that never come.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t droppedAnswerReadMilliseconds = 900;
#else
constexpr std::int64_t droppedAnswerReadMilliseconds = 500;
#endif

bool hasGap(const ActivityRecorderEvent& event, ActivityCaptureGap gap) {
  if (!event.observation || !event.observation->captureDiagnostics) return false;
  const auto& reasons = event.observation->captureDiagnostics->reasons;
  return std::ranges::find(reasons, gap) != reasons.end();
}

// The answer dropped unread ends its question at once, as unanswered: the batch it was in does not
// wait out its time for it, and the line beside it is read with time to spare.
TEST(CaptureOfLargeAnswers, EndsTheQuestionOfADroppedAnswerAtOnce) {
  const LargeAnswers oversized{"a text that claims 10 characters and answers 20 MiB", 1, 20 * mebibyte, 10, 0, true};
  FrontBusApplication application(windowOf(oversized), title);
  ASSERT_TRUE(application.ready()) << "the application did not come to the front";
  Parent parent;
  parent.send(startAllowing(application.identifier()));
  const auto read = parent.until(isObservation);
  ASSERT_TRUE(read) << "no read ended";
  EXPECT_TRUE(holdsTheLine(present(read))) << "the line beside the dropped answer was lost";
  EXPECT_TRUE(isLimited(present(read))) << "a text left unread was not told";
  EXPECT_TRUE(hasGap(present(read), ActivityCaptureGap::textReadFailure));
  const auto& diagnostics = present(present(present(read).observation).captureDiagnostics);
  EXPECT_LT(diagnostics.elapsedMilliseconds, droppedAnswerReadMilliseconds);
  EXPECT_EQ(parent.finish(), 0);
}

// Another client of the accessibility bus: once `due` holds, it sends every connection of the
// recorder's process a message longer than a read could use, five times a second, until it ends.
// It notes the calls that the application had taken (`calls`) by the time the bus had queued each
// message for the recorder: the answer to any call after that comes to the recorder behind the
// message, as the bus keeps a connection's messages in order.
class OversizedSender {
 public:
  OversizedSender(pid_t recorder, std::function<bool()> due, std::function<std::int64_t()> calls)
      : bus_(accessibilityBus()),
        calls_(std::move(calls)),
        thread_([this, recorder, due = std::move(due)] { send(recorder, due); }) {}
  OversizedSender(const OversizedSender&) = delete;
  OversizedSender& operator=(const OversizedSender&) = delete;
  ~OversizedSender() {
    stop_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
  }

  /// Connections of the recorder that came up after the messages began, as one that ended is made
  /// again under a new name.
  std::size_t connectionsMadeAgain() const {
    const std::lock_guard lock(mutex_);
    return reached_.size() - std::min(reached_.size(), firstReached_);
  }
  /// The most bytes that the bus has held queued at once for any connection of the recorder that
  /// the messages reached, as the bus's own figures tell.
  std::uint64_t mostQueued() const {
    std::set<std::string> names;
    {
      const std::lock_guard lock(mutex_);
      names = reached_;
    }
    sd_bus* bus = accessibilityBus();
    std::uint64_t most = 0;
    for (const auto& name : names) most = std::max(most, peakOutgoingBytes(bus, name));
    sd_bus_flush_close_unref(bus);
    return most;
  }
  /// Messages that the bus had queued for the recorder before the application took call number
  /// `call`, whose answer the recorder could thus read only after them.
  std::size_t queuedBeforeCall(std::int64_t call) const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::ranges::count_if(queuedAtCalls_, [&](std::int64_t at) { return at < call; }));
  }

 private:
  void send(pid_t recorder, const std::function<bool()>& due) {
    if (bus_ == nullptr) return;
    while (!stop_ && !due()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string filler(18 * mebibyte, 'f');
    while (!stop_) {
      const auto names = connectionsOf(bus_, recorder);
      noteReached(names);
      for (const auto& name : names) {
        sd_bus_message* message = nullptr;
        if (sd_bus_message_new_signal(bus_, &message, "/org/example/Oversized", "org.example.Oversized", "Sent") >= 0 &&
            sd_bus_message_set_destination(message, name.c_str()) >= 0 &&
            sd_bus_message_append_array(message, 'y', filler.data(), filler.size()) >= 0 &&
            sd_bus_send(bus_, message, nullptr) >= 0 && sd_bus_flush(bus_) >= 0 && isQueued()) {
          noteQueued(calls_());
        }
        sd_bus_message_unref(message);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  // The bus handles a client's messages in order: once it answers a question, it has queued what
  // was sent before.
  bool isQueued() {
    sd_bus_message* reply = nullptr;
    const bool answered = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetId", nullptr, &reply, nullptr) >= 0;
    sd_bus_message_unref(reply);
    return answered;
  }

  void noteQueued(std::int64_t calls) {
    const std::lock_guard lock(mutex_);
    queuedAtCalls_.push_back(calls);
  }

  void noteReached(const std::vector<std::string>& names) {
    const std::lock_guard lock(mutex_);
    const bool first = reached_.empty();
    reached_.insert(names.begin(), names.end());
    if (first) firstReached_ = reached_.size();
  }

  static sd_bus* accessibilityBus() {
    const auto address = desktopAccessibilityBusAddress();
    sd_bus* bus = nullptr;
    const bool opened = address && sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address->c_str()) >= 0 &&
                        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0;
    if (!opened) bus = sd_bus_flush_close_unref(bus);
    return bus;
  }

  // "PeakOutgoingBytes" of the bus's statistics of a connection: the most it held queued for it.
  static std::uint64_t peakOutgoingBytes(sd_bus* bus, const std::string& name) {
    sd_bus_message* reply = nullptr;
    std::uint32_t peak = 0;
    if (bus != nullptr &&
        sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Debug.Stats",
                           "GetConnectionStats", nullptr, &reply, "s", name.c_str()) >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "{sv}") > 0) {
      while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(reply, "s", &key);
        if (key != nullptr && std::string(key) == "PeakOutgoingBytes") {
          sd_bus_message_read(reply, "v", "u", &peak);
        } else {
          sd_bus_message_skip(reply, "v");
        }
        sd_bus_message_exit_container(reply);
      }
    }
    sd_bus_message_unref(reply);
    return peak;
  }

  // The unique names on the bus of the connections that the process holds.
  static std::vector<std::string> connectionsOf(sd_bus* bus, pid_t process) {
    std::vector<std::string> found;
    char** names = nullptr;
    if (sd_bus_list_names(bus, &names, nullptr) < 0) return found;
    for (char** name = names; *name != nullptr; ++name) {
      pid_t owner = 0;
      sd_bus_creds* credentials = nullptr;
      if ((*name)[0] == ':' && sd_bus_get_name_creds(bus, *name, SD_BUS_CREDS_PID, &credentials) >= 0 &&
          sd_bus_creds_get_pid(credentials, &owner) >= 0 && owner == process) {
        found.emplace_back(*name);
      }
      sd_bus_creds_unref(credentials);
      std::free(*name);
    }
    std::free(static_cast<void*>(names));
    return found;
  }

  sd_bus* bus_;
  std::function<std::int64_t()> calls_;
  mutable std::mutex mutex_;
  std::set<std::string> reached_;  ///< Under `mutex_`, as `firstReached_` and `queuedAtCalls_`.
  std::size_t firstReached_ = 0;
  std::vector<std::int64_t> queuedAtCalls_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// What another client sends the recorder while it reads is dropped, and cuts off none of the
// questions under way: the application answers each batch late, so that the messages come while
// the read waits for its answers, several of them ahead of answers that the read took.
TEST(CaptureOfLargeAnswers, ReadsOnWhileAnotherClientSendsOversizedMessages) {
  FrontBusApplication application(windowOf({"no large answers", 0, 0, std::nullopt, 0, true}), title);
  ASSERT_TRUE(application.ready()) << "the application did not come to the front";
  application.bus().setAnswerDelay(0.05);
  Parent parent;
  parent.send(startAllowing("org.example.Nothing"));
  ASSERT_TRUE(parent.untilState("excluded"));
  const std::int64_t callsBefore = application.bus().calls();
  const OversizedSender sender(
      parent.pid(), [&] { return application.bus().calls() > callsBefore; }, [&] { return application.bus().calls(); });
  parent.send(startAllowing(application.identifier()));
  const auto read = parent.until(isObservation);
  const std::int64_t callsOfTheRead = application.bus().calls();
  ASSERT_TRUE(read) << "no read ended";
  std::cout << sender.queuedBeforeCall(callsOfTheRead) << " oversized messages came ahead of answers the read took, of "
            << callsOfTheRead - callsBefore << " calls\n";
  EXPECT_GE(sender.queuedBeforeCall(callsOfTheRead), 3U) << "too few messages came while the read went on";
  EXPECT_EQ(sender.connectionsMadeAgain(), 0U) << "a connection of the recorder ended";
  EXPECT_TRUE(holdsTheLine(present(read))) << TessarynJSON::encode(present(read));
  EXPECT_FALSE(isLimited(present(read))) << "a read was cut short";
  EXPECT_EQ(parent.finish(), 0);
}

// Reads at the recorder's cadence of a window whose label changes, each of which must capture it.
constexpr int floodedReads = 3;
// How long the flood runs before the first read, while the recorder captures nothing.
constexpr auto floodBeforeReads = std::chrono::seconds(14);
// The most that the bus may hold queued for the recorder meanwhile: a few of the messages, on their
// way. The bus holds up to a gigabyte for a connection that reads nothing, as much as the flood
// sends in about 12 s.
constexpr std::uint64_t mostQueuedBytes = std::uint64_t{128} << 20;
// How late the application answers each batch: a read of the window asks about twenty in turn, and
// the checks that close it share a second.
constexpr double floodedAnswerDelay = 0.05;
// The time a read of two labels may take so answered: about 1.7 s without the flood.
constexpr std::int64_t floodedReadMilliseconds = 3000;
// How soon a "stop" in the middle of a read is answered.
constexpr double stopSeconds = 1;

// Another client floods the recorder without pause, from before its first read: nothing it sends is
// ever asked for, so none of it may stand between a read and its answers, whenever the read comes.
TEST(CaptureOfLargeAnswers, ReadsEachTimeWhileAnotherClientFloodsWithoutPause) {
  FrontBusApplication application(TwoLabelWindow::nodes(), title);
  ASSERT_TRUE(application.ready()) << "the application did not come to the front";
  application.bus().setAnswerDelay(floodedAnswerDelay);
  Parent parent;
  parent.send(startAllowing("org.example.Nothing"));
  ASSERT_TRUE(parent.untilState("excluded"));
  const double atRest = residentMiB(parent.pid());
  ResidentWatch watch(parent.pid());
  const OversizedSender sender(parent.pid(), [] { return true; }, [&] { return application.bus().calls(); });
  std::this_thread::sleep_for(floodBeforeReads);
  const std::uint64_t queued = sender.mostQueued();
  std::cout << "the bus held at most " << queued / mebibyte << " MiB queued for the recorder\n";
  ASSERT_GT(queued, 0U) << "the bus told nothing of what it queued for the recorder";
  EXPECT_LT(queued, mostQueuedBytes) << "what the recorder was sent piled up";

  application.bus().startFlood(TwoLabelWindow::changing, 1);
  parent.send(startAllowing(application.identifier()));
  for (int read = 0; read < floodedReads; ++read) {
    SCOPED_TRACE("read " + std::to_string(read));
    const auto observed = parent.until(isObservation, 60);
    ASSERT_TRUE(observed) << "no read ended";
    const auto& observation = present(present(observed).observation);
    const auto elapsed = observation.captureDiagnostics ? observation.captureDiagnostics->elapsedMilliseconds : -1;
    std::cout << "read " << read << " took " << elapsed << " ms\n";
    EXPECT_TRUE(holdsTheLine(present(observed))) << TessarynJSON::encode(present(observed));
    EXPECT_FALSE(isLimited(present(observed))) << "a read was cut short";
    EXPECT_LT(elapsed, floodedReadMilliseconds);
  }
  application.bus().endFlood();

  // "start" reads the window at once, after "ready".
  parent.send(startAllowing(application.identifier()));
  ASSERT_TRUE(parent.untilState("ready"));
  const double stopSent = monotonicSeconds();
  parent.send(stop);
  ASSERT_TRUE(parent.untilState("paused", 30, false));
  const double stopTook = monotonicSeconds() - stopSent;
  const double highest = watch.stopped();
  std::cout << "\"stop\" was answered in " << stopTook << " s; the recorder rested at " << atRest
            << " MiB and went up to " << highest << " MiB\n";
  EXPECT_LT(stopTook, stopSeconds);
  if (systemAllocator) {
    EXPECT_LT(highest, atRest + residentGrowthMiB);
  }
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
