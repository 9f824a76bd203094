#include "chat_corpus.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "support/seeded_random.hpp"

namespace tessaryn::bench {
namespace {

using Random = testing::SeededRandom;

constexpr std::string_view words[] = {
    "the",         "a",
    "to",          "of",
    "and",         "in",
    "is",          "it",
    "you",         "that",
    "this",        "for",
    "with",        "on",
    "be",          "can",
    "if",          "not",
    "are",         "as",
    "function",    "value",
    "file",        "data",
    "error",       "code",
    "return",      "use",
    "we",          "your",
    "when",        "should",
    "will",        "from",
    "by",          "an",
    "or",          "but",
    "then",        "each",
    "list",        "string",
    "number",      "object",
    "array",       "request",
    "response",    "server",
    "client",      "test",
    "call",        "type",
    "line",        "output",
    "input",       "result",
    "loop",        "variable",
    "method",      "class",
    "module",      "package",
    "version",     "install",
    "build",       "run",
    "command",     "path",
    "folder",      "config",
    "setting",     "option",
    "default",     "missing",
    "because",     "instead",
    "which",       "here",
    "there",       "also",
    "only",        "first",
    "next",        "last",
    "new",         "old",
    "same",        "different",
    "example",     "simple",
    "faster",      "memory",
    "thread",      "lock",
    "queue",       "cache",
    "key",         "index",
    "query",       "table",
    "column",      "row",
    "database",    "user",
    "session",     "token",
    "password",    "message",
    "event",       "handler",
    "callback",    "promise",
    "async",       "await",
    "exception",   "stack",
    "trace",       "log",
    "debug",       "release",
    "branch",      "commit",
    "merge",       "diff",
    "patch",       "review",
    "performance", "latency",
    "throughput",  "benchmark",
    "profile",     "allocation",
    "pointer",     "reference",
    "copy",        "move",
    "borrow",      "lifetime",
    "compile",     "warning",
    "linker",      "header",
    "import",      "export",
    "interface",   "implementation",
    "dependency",  "container",
    "image",       "deploy",
    "cluster",     "network",
    "socket",      "timeout",
    "retry",       "backoff",
    "schema",      "migration",
    "field",       "record",
    "parse",       "serialize",
    "format",      "encode",
    "decode",      "buffer",
    "stream",      "chunk",
    "batch",       "worker",
    "job",         "schedule",
    "cron",        "daily",
    "weekly",      "report",
    "chart",       "sure",
    "great",       "question",
    "idea",        "approach",
    "problem",     "solution",
    "step",        "way",
    "thing",       "case",
    "reason",      "actually",
    "probably",    "usually",
    "maybe",       "exactly",
    "quite",       "really",
    "just",        "still",
    "again",       "already",
    "café",        "naïve",
    "résumé",      "über",
    "jalapeño",    "straße",
    "größe",       "déjà",
};

constexpr std::string_view openers[] = {
    "Sure! Here's how you can do that.",
    "Good question.",
    "The problem is in the second step.",
    "You're right, I made a mistake earlier.",
    "Let me explain what is happening.",
    "There are a few ways to fix this.",
    "Thanks for sharing the full error.",
    "This happens because the value is never set.",
    "Great, that narrows it down.",
    "Here is an updated version.",
    "I'd suggest a slightly different approach.",
};

constexpr std::string_view userOpeners[] = {
    "How do I",
    "Why does",
    "Can you help me",
    "What's the best way to",
    "I'm getting an error when I try to",
    "Is it possible to",
    "Could you explain how to",
    "my code doesn't work, I want to",
    "thanks! now how do I",
    "ok that worked. next question: how can I",
    "Please rewrite this so that it can",
};

constexpr std::string_view models[] = {"gpt-4o", "gpt-4o-mini", "claude-3-5-sonnet", "o1-preview", "llama-3.1-70b"};
constexpr std::string_view names[] = {"ada", "grace", "linus", "margaret", "dennis", "barbara", "ken", "frances"};
constexpr std::string_view languages[] = {"python", "javascript", "rust", "sql", "bash", "cpp", "go"};
constexpr std::string_view identifiers[] = {
    "items", "result",  "count",   "user",    "config",  "path",     "buffer",  "index",
    "total", "value",   "node",    "client",  "request", "response", "rows",    "entry",
    "cache", "handler", "options", "payload", "session", "queue",    "retries",
};

constexpr std::string_view systemPrompts[] = {
    "You are a helpful assistant. Answer concisely, show code when it helps, and explain your reasoning step by step "
    "when the question is about debugging. Prefer standard library solutions and mention trade-offs.",
    "You are an expert software engineer who reviews code for correctness, security and performance. Point out bugs "
    "first, then style issues. Keep answers short unless asked for detail.",
    "You are a friendly tutor for beginners learning to program. Use simple words, give small examples, and check "
    "understanding with a question at the end.",
    "You are a data analyst assistant. When given tables, describe trends, compute summary statistics, and suggest "
    "charts. Use SQL or pandas in examples.",
};

const char base62[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char hexDigits[] = "0123456789abcdef";

void appendRandom(std::string& out, Random& random, std::size_t length, const char* alphabet, std::size_t size) {
  for (std::size_t index = 0; index < length; ++index) out += alphabet[random.below(size)];
}

std::string uuid(Random& random) {
  std::string text;
  for (const std::size_t group : {8, 4, 4, 4, 12}) {
    if (!text.empty()) text += '-';
    appendRandom(text, random, group, hexDigits, 16);
  }
  return text;
}

std::string messageId(Random& random) {
  std::string text = "msg_";
  appendRandom(text, random, 22, base62, 62);
  return text;
}

/// Seconds since 1970 as ISO 8601 with milliseconds, UTC.
std::string timestamp(std::uint64_t seconds, unsigned milliseconds) {
  const std::uint64_t days = seconds / 86400;
  const std::uint64_t secondOfDay = seconds % 86400;
  // Civil date from days since 1970 (proleptic Gregorian).
  const std::int64_t z = static_cast<std::int64_t>(days) + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02llu:%02llu:%02llu.%03uZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<unsigned long long>(secondOfDay / 3600),
                static_cast<unsigned long long>(secondOfDay / 60 % 60),
                static_cast<unsigned long long>(secondOfDay % 60), milliseconds);
  return text;
}

std::string sentence(Random& random) {
  std::string text;
  const std::size_t length = 5 + random.below(16);
  for (std::size_t index = 0; index < length; ++index) {
    if (index > 0) text += ' ';
    text += words[random.skewed(std::size(words))];
    if (index > 0 && index + 1 < length && random.chance(8)) text += ',';
  }
  text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 32 : text[0]);
  text += random.chance(15) ? "?" : ".";
  return text;
}

std::string paragraph(Random& random) {
  std::string text;
  const std::size_t count = 1 + random.below(5);
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) text += ' ';
    text += sentence(random);
  }
  return text;
}

std::string codeLine(Random& random, std::string_view language, unsigned depth) {
  const std::size_t indentWidth = language == "go" ? 1 : 4;
  const std::string indent(std::size_t{depth} * indentWidth, language == "go" ? '\t' : ' ');
  const auto& a = random.pick(identifiers);
  const auto& b = random.pick(identifiers);
  const std::size_t number = random.below(1000);
  std::string line = indent;
  switch (random.below(6)) {
    case 0:
      line += std::string(a) + " = " + std::string(b) + ".get(\"" + std::string(random.pick(identifiers)) + "\", " +
              std::to_string(number) + ")";
      break;
    case 1:
      line += "if " + std::string(a) + " is None or len(" + std::string(b) + ") > " + std::to_string(number) + ":";
      break;
    case 2:
      line += "for " + std::string(a) + " in " + std::string(b) + ":";
      break;
    case 3:
      line += "logger.info(\"processing %s\", " + std::string(a) + ")";
      break;
    case 4:
      line += "return " + std::string(a) + "[" + std::to_string(number % 16) + "]";
      break;
    default:
      line += "# " + sentence(random);
      break;
  }
  if (language == "javascript" || language == "cpp" || language == "rust") line += ";";
  return line;
}

std::string codeBlock(Random& random) {
  const std::string_view language = random.pick(languages);
  std::string text = "```" + std::string(language) + "\n";
  text += "def " + std::string(random.pick(identifiers)) + "_" + std::string(random.pick(identifiers)) + "(" +
          std::string(random.pick(identifiers)) + ", " + std::string(random.pick(identifiers)) + "=None):\n";
  const std::size_t lines = 3 + random.below(20);
  unsigned depth = 1;
  for (std::size_t index = 0; index < lines; ++index) {
    text += codeLine(random, language, depth) + "\n";
    if (random.chance(25) && depth < 4) ++depth;
    if (random.chance(20) && depth > 1) --depth;
  }
  text += "```";
  return text;
}

std::string stackTrace(Random& random) {
  std::string text = "Traceback (most recent call last):\n";
  const std::size_t frames = 2 + random.below(6);
  for (std::size_t index = 0; index < frames; ++index) {
    text += "  File \"/home/" + std::string(random.pick(names)) + "/project/" + std::string(random.pick(identifiers)) +
            ".py\", line " + std::to_string(10 + random.below(900)) + ", in " + std::string(random.pick(identifiers)) +
            "\n";
  }
  text += "KeyError: '" + std::string(random.pick(identifiers)) + "'";
  return text;
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  out += '"';
}

struct Conversation {
  std::string id;
  std::string title;
  std::string_view model;
  std::string_view user;
  std::uint64_t clock = 0;
  std::string parent;
  std::vector<std::string> codeSeen;
};

std::string userMessage(Random& random, Conversation& conversation) {
  std::string text = std::string(random.pick(userOpeners)) + " " + sentence(random);
  text[text.size() - 1] = '?';
  if (random.chance(30)) {
    // Users paste code, often the same snippet again.
    if (!conversation.codeSeen.empty() && random.chance(50)) {
      text += "\n\n" + conversation.codeSeen[random.below(conversation.codeSeen.size())];
    } else {
      conversation.codeSeen.push_back(codeBlock(random));
      text += "\n\n" + conversation.codeSeen.back();
    }
  }
  if (random.chance(15)) text += "\n\n" + stackTrace(random);
  return text;
}

std::string assistantMessage(Random& random, Conversation& conversation) {
  std::string text = std::string(random.pick(openers));
  const std::size_t parts = 1 + random.below(6);
  for (std::size_t index = 0; index < parts; ++index) {
    text += "\n\n";
    const std::size_t kind = random.below(10);
    if (kind < 5) {
      text += paragraph(random);
    } else if (kind < 7) {
      // Quoting earlier code back, or new code.
      if (!conversation.codeSeen.empty() && random.chance(40)) {
        text += conversation.codeSeen[random.below(conversation.codeSeen.size())];
      } else {
        conversation.codeSeen.push_back(codeBlock(random));
        text += conversation.codeSeen.back();
      }
    } else {
      const std::size_t items = 2 + random.below(5);
      for (std::size_t item = 0; item < items; ++item) {
        text += (item > 0 ? "\n" : "") + std::to_string(item + 1) + ". **" + std::string(random.pick(words)) +
                "**: " + sentence(random);
      }
    }
  }
  return text;
}

void appendLine(std::string& out, Random& random, Conversation& conversation, std::string_view role,
                const std::string& content) {
  const std::string id = messageId(random);
  conversation.clock += 2 + random.below(240);
  out += "{\"conversation_id\":\"" + conversation.id + "\",\"conversation_title\":";
  appendJsonString(out, conversation.title);
  out += ",\"id\":\"" + id + "\",\"parent_id\":";
  out += conversation.parent.empty() ? std::string("null") : "\"" + conversation.parent + "\"";
  out += ",\"role\":\"" + std::string(role) + "\",\"author\":{\"name\":";
  out += role == "user" ? "\"" + std::string(conversation.user) + "\"" : std::string("null");
  out += "},\"created_at\":\"" + timestamp(conversation.clock, static_cast<unsigned>(random.below(1000))) + "\"";
  if (role == "assistant") {
    out += ",\"model\":\"" + std::string(conversation.model) + "\",\"finish_reason\":\"stop\",\"usage\":{";
    out += "\"prompt_tokens\":" + std::to_string(random.below(8000)) +
           ",\"completion_tokens\":" + std::to_string(content.size() / 4) + "}";
  }
  out += ",\"content\":";
  appendJsonString(out, content);
  out += "}\n";
  conversation.parent = id;
}

void appendConversation(std::string& out, Random& random, std::uint64_t& clock) {
  Conversation conversation;
  conversation.id = uuid(random);
  conversation.title = sentence(random);
  conversation.model = random.pick(models);
  conversation.user = random.pick(names);
  clock += 600 + random.below(86400);
  conversation.clock = clock;
  appendLine(out, random, conversation, "system", std::string(random.pick(systemPrompts)));
  const std::size_t turns = 1 + random.below(12);
  for (std::size_t turn = 0; turn < turns; ++turn) {
    appendLine(out, random, conversation, "user", userMessage(random, conversation));
    std::string answer = assistantMessage(random, conversation);
    appendLine(out, random, conversation, "assistant", answer);
    // A regenerated answer keeps most of the first one.
    if (random.chance(10)) appendLine(out, random, conversation, "assistant", answer + "\n\n" + paragraph(random));
  }
}

}  // namespace

std::string chatCorpus(std::size_t size) {
  Random random(0x5EED'C0DE'2024ull);
  std::uint64_t clock = 1'704'067'200;  // 2024-01-01
  std::string out;
  out.reserve(size + (1 << 20));
  while (out.size() < size) appendConversation(out, random, clock);
  const std::size_t end = out.rfind('\n', size - 1);
  out.resize(end == std::string::npos ? 0 : end + 1);
  return out;
}

}  // namespace tessaryn::bench
