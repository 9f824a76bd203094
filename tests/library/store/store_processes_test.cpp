// Several processes share one store: compare-and-write workers, listers, a process that saves and
// deletes, and victims that are killed with SIGKILL while they save. No update may be lost, no
// listing may fail and nobody may wait for ever on the lock of a process that died holding it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store_fixture.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

using testing::present;

namespace fs = std::filesystem;
using testing::dateAt;
using testing::passage;
using testing::recordingAt;

constexpr int workerCount = 3;
constexpr int fewestIncrements = 10;
constexpr int listerCount = 2;
constexpr int churnRounds = 25;
constexpr int mostVictims = 6;
constexpr auto noHangLimit = std::chrono::seconds(120);

const Date nine = dateAt("2024-05-01T09:00:00.000Z");

// Runs `body` in a forked child, which exits 0 when it returns and 1 when it throws.
pid_t forkRunning(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  int status = 0;
  try {
    body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "child %d: %s\n", ::getpid(), error.what());
    status = 1;
  }
  std::fflush(stderr);
  ::_exit(status);
}

// Waits for every child until the limit; a child still running then is killed and counts as hung.
std::map<pid_t, int> waitForAll(const std::vector<pid_t>& children) {
  std::map<pid_t, int> statuses;
  const auto deadline = std::chrono::steady_clock::now() + noHangLimit;
  while (statuses.size() < children.size() && std::chrono::steady_clock::now() < deadline) {
    for (const pid_t child : children) {
      int status = 0;
      if (!statuses.contains(child) && ::waitpid(child, &status, WNOHANG) == child) statuses[child] = status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const pid_t child : children) {
    if (statuses.contains(child)) continue;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return statuses;
}

// Adds `note` to the shared transcript by compare and write, retrying until no one else got there first.
void increment(JSONFileStore& store, const Uuid& id, const std::string& note) {
  for (;;) {
    const Transcript read = store.load(id);
    Transcript edited = read;
    present(edited.processingNotes).push_back(note);
    if (store.saveIfUnchanged(edited, read)) return;
  }
}

// A transcript of `passages` passages of about a hundred bytes each, so that saving it takes a while.
Transcript largeTranscript(const std::string& title, int passages) {
  Transcript transcript = recordingAt(title, nine - 86400);
  transcript.segments.clear();
  for (int index = 0; index < passages; ++index) {
    transcript.segments.push_back(passage(speaker::Them{}, index, index + 1, "A passage long enough to weigh."));
  }
  return transcript;
}

bool victimTemporaryExists(const fs::path& folder, const Uuid& victim) {
  const std::string prefix = "." + victim.text() + ".json.";
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) return true;
  }
  return false;
}

// Starts a victim that edits the shared transcript and saves a large one of its own in a loop, and
// kills it as soon as the large one's temporary file appears: in the middle of its save, holding the
// canonical write lock. True when the kill left that temporary file behind, which proves it landed
// before the rename.
bool killVictimInMidSave(const fs::path& root, const Uuid& shared, const Transcript& own, int number) {
  const fs::path folder = root / "transcripts";
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ::inotify_add_watch(watch, folder.c_str(), IN_CREATE);
  const pid_t victim = forkRunning([&] {
    JSONFileStore store(root);
    for (int round = 0;; ++round) {
      increment(store, shared, "v" + std::to_string(number) + "-" + std::to_string(round));
      store.save(own);
    }
  });
  const std::string prefix = "." + own.id.text() + ".json.";
  alignas(inotify_event) char events[4096];
  for (bool seen = false; !seen;) {
    const ssize_t length = ::read(watch, events, sizeof events);
    for (ssize_t offset = 0; length > 0 && offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
      if (event->len > 0 && std::string(event->name).starts_with(prefix)) seen = true;
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::kill(victim, SIGKILL);
  ::waitpid(victim, nullptr, 0);
  ::close(watch);
  return victimTemporaryExists(folder, own.id);
}

// The notes of the shared transcript by the process that wrote them: "w0", "v3", ...
std::map<std::string, std::vector<int>> notesByWriter(const Transcript& shared) {
  std::map<std::string, std::vector<int>> notes;
  for (const std::string& note : present(shared.processingNotes)) {
    const auto dash = note.find('-');
    notes[note.substr(0, dash)].push_back(std::stoi(note.substr(dash + 1)));
  }
  return notes;
}

TEST(JSONFileStoreProcesses, NoUpdateIsLostAndNoListingFailsWhileAWriterIsKilled) {
  testing::TemporaryFolder folder("store-processes");
  const fs::path root = folder / "library";
  JSONFileStore store(root);
  Transcript shared = largeTranscript("Shared", 2000);
  shared.processingNotes = std::vector<std::string>{};
  store.save(shared);
  std::vector<Transcript> victims;
  victims.reserve(mostVictims);
  for (int victim = 0; victim < mostVictims; ++victim) {
    victims.push_back(largeTranscript("Victim " + std::to_string(victim), 40000));
  }
  const fs::path victimsDone = folder / "victims-done";
  const fs::path stop = folder / "stop";
  const auto countFile = [&](int worker) { return folder / ("worker-" + std::to_string(worker)); };

  // Workers go on until the victims are done, so that every kill lands among their writes, and then
  // leave the number of notes they added.
  std::vector<pid_t> workers;
  workers.reserve(workerCount);
  for (int worker = 0; worker < workerCount; ++worker) {
    workers.push_back(forkRunning([&, worker] {
      JSONFileStore own(root);
      int step = 0;
      for (; step < fewestIncrements || !fs::exists(victimsDone); ++step) {
        increment(own, shared.id, "w" + std::to_string(worker) + "-" + std::to_string(step));
      }
      testing::writeFixtureFile(countFile(worker), std::to_string(step));
    }));
  }
  std::vector<pid_t> others;
  others.reserve(listerCount + 1);
  for (int lister = 0; lister < listerCount; ++lister) {
    others.push_back(forkRunning([&] {
      JSONFileStore own(root);
      while (!fs::exists(stop)) {
        bool sawShared = false;
        for (const auto& row : own.list()) sawShared = sawShared || row.id == shared.id;
        if (!sawShared) throw std::runtime_error("a listing left out the shared transcript");
      }
    }));
  }
  others.push_back(forkRunning([&] {
    JSONFileStore own(root);
    for (int round = 0; round < churnRounds; ++round) {
      const Transcript passing = recordingAt("Passing " + std::to_string(round), nine);
      own.save(passing);
      own.list();
      own.deleteTranscript(passing.id);
    }
  }));

  int killedInMidSave = 0;
  for (int victim = 0; victim < mostVictims && killedInMidSave < 2; ++victim) {
    if (killVictimInMidSave(root, shared.id, victims[victim], victim)) ++killedInMidSave;
  }
  EXPECT_GE(killedInMidSave, 1) << "no victim was caught between its temporary file and the rename";
  testing::writeFixtureFile(victimsDone, "");

  const auto workerStatuses = waitForAll(workers);
  testing::writeFixtureFile(stop, "");
  const auto otherStatuses = waitForAll(others);
  for (const auto& statuses : {workerStatuses, otherStatuses}) {
    for (const auto& [child, status] : statuses) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child << " failed";
    }
  }
  ASSERT_EQ(workerStatuses.size(), workers.size()) << "a worker hung";
  ASSERT_EQ(otherStatuses.size(), others.size()) << "a lister or the churner hung";

  const auto notes = notesByWriter(store.load(shared.id));
  for (int worker = 0; worker < workerCount; ++worker) {
    std::vector<int> expected(std::stoul(testing::readFixtureFile(countFile(worker))));
    for (std::size_t step = 0; step < expected.size(); ++step) expected[step] = static_cast<int>(step);
    EXPECT_EQ(notes.at("w" + std::to_string(worker)), expected) << "worker " << worker;
  }
  for (const auto& [writer, rounds] : notes) {
    if (!writer.starts_with('v')) continue;
    for (std::size_t round = 0; round < rounds.size(); ++round) EXPECT_EQ(rounds[round], static_cast<int>(round));
  }

  // What remains lists exactly as the documents read, the temporary files of the dead left out, and
  // nothing that the churner deleted.
  std::size_t documents = 0;
  for (const auto& entry : fs::directory_iterator(root / "transcripts"))
    documents += entry.path().extension() == ".json";
  const auto rows = store.list();
  EXPECT_EQ(rows.size(), documents);
  for (const auto& row : rows) {
    EXPECT_EQ(row, TranscriptSummary::of(store.load(row.id)));
    EXPECT_TRUE(row.id == shared.id || row.title.starts_with("Victim")) << row.title;
  }
}

}  // namespace
}  // namespace tessaryn
