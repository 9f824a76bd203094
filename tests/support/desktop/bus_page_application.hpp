#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tessaryn/platform/desktop/element.hpp"

struct sd_bus;

namespace tessaryn::testing {

struct BusPageState;

/// One node of a `BusPageApplication`.
struct BusPageNode {
  std::uint32_t role = 0;  ///< An AT-SPI role number.
  std::string name{};      ///< Its accessible name, which a window gives as its title.
  bool active = false;     ///< Whether its states say ACTIVE, as those of the window in front do.
  /// Its text, with U+FFFC for each child that stands in it, as the application would give it.
  std::string text{};
  std::map<std::string, std::string> attributes{};
  std::array<std::int32_t, 4> extents{};
  std::vector<int> children{};  ///< Indices of its children among the application's nodes.
  /// Its place stays the placeholder (-1, -1, -1, -1) however late it is asked.
  bool neverPlaced = false;
  /// Once the placeholders are over, its states say "showing"; without, only "visible", as Gecko
  /// marks the text of a drawing and a paragraph that an overflow clips away.
  bool showing = true;
  /// Where a range of its text lies is answered with an error.
  bool rangesUnanswered = false;
  /// How it answers for a range of its text, its count of characters always that of `text`.
  enum class TextAnswers {
    asked,         ///< The code points asked for, up to the end of its text.
    emptyPastEnd,  ///< The empty text for a range that ends past its length, as LibreOffice's labels do.
    none,          ///< The empty text for every range.
    whole,         ///< Its whole text for every range, however short the range and its count.
  };
  TextAnswers textAnswers = TextAnswers::asked;
  /// The number of characters it claims, when not that of `text`.
  std::optional<std::int32_t> characterCount{};
  /// When above 0, its text is laid out as a text area lays it out: in lines this high, broken after
  /// each line break, `padding` inside its frame, scrolled up by `scrolledBy` points inside the frame
  /// that stays in place. A point on the padding or past the end of a line hits no character.
  std::int32_t lineHeight = 0;
  std::int32_t padding = 0;
  std::int32_t scrolledBy = 0;
  /// A point on its lines is answered with the character that stood there before the text scrolled,
  /// as a document viewer answers once its page has scrolled.
  bool pointsIgnoreScroll = false;
  /// Its one line runs from its right edge leftward, as a right-to-left text does: its first
  /// character stands at the right.
  bool rightToLeft = false;
  /// When given, every range of its text is answered with this one place, as a browser answers
  /// before it has laid the text out.
  std::optional<std::array<std::int32_t, 4>> onePlace{};
  /// Where it lies is answered with an error.
  bool placeUnanswered = false;
  /// The first question about it hangs the application: from then on it answers nothing.
  bool hangsWhenAsked = false;
  /// The parent it names, when not the node that lists it among its children.
  std::optional<int> parent{};
  /// The number of children it claims, when not that of `children`.
  std::optional<std::int32_t> childCount{};
  /// A node of another application that this one names in its place: every reference to it, among
  /// children, as a parent or as the node at a point, names that node, as an application names a
  /// node it embeds. Where it lies is still this one's `extents`.
  std::optional<desktop::Element> standsFor{};
  /// Its list of children gives `children` this many times over, as an application that lists
  /// without end; its count stays that of `children`.
  std::int32_t listedTimes = 1;

  /// A table's shape as its Table interface gives it: the cell at a row and a column is its child
  /// `firstCell + row * columns + column`, the children before the first cell being its headers.
  struct Table {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t firstCell = 0;
  };
  /// Without one, the node answers the Table interface with an error.
  std::optional<Table> table{};

  /// Its AT-SPI states besides VISIBLE and, once the cache is filled, ENABLED and SENSITIVE.
  std::vector<std::uint32_t> states{};
  /// The AT-SPI types of its relations, in the order it gives them, each pointing at no node.
  std::vector<std::uint32_t> relations{};
  /// How long the application takes to list its children, as Chromium takes seconds over a list
  /// of thousands; its other questions wait meanwhile.
  double listingSeconds = 0;

  /// A spreadsheet's grid, as a table that manages its descendants serves one: it claims every cell
  /// of the sheet as a child and makes each cell only when a question names it, which costs the
  /// application `secondsPerCell`. Listing its children, or a Collection search through it, visits
  /// every cell it claims, until the application has spent `walkSeconds` on it. The cells lie in a
  /// grid from the node's corner, the sheet scrolled to its start; those of the first `rowsInView`
  /// rows and `columnsInView` columns show.
  struct Grid {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t rowsInView = 0;
    std::int32_t columnsInView = 0;
    std::int32_t cellWidth = 80;
    std::int32_t cellHeight = 20;
    /// Rows whose cells hold text ("r<row> c<column>"); the cells below are empty.
    std::int32_t filledRows = 0;
    double secondsPerCell = 1e-6;
    double walkSeconds = 3;
  };
  /// Without one, the node holds the children of `children` alone.
  std::optional<Grid> grid{};

  /// When given, it answers the Document interface as a document viewer's document does: this
  /// page, from 1, is the current one, and as many pages as it has children. Without one, the
  /// interface answers with an error.
  std::optional<std::int32_t> currentPage{};
  /// A question about its text, the place of a part of it, or its children takes this long, as a
  /// document viewer lays out a page only once it is asked about it: a page that shows is laid out
  /// once and kept, a page out of view anew for each question.
  double layoutSeconds = 0;
};

/// An application on the private desktop's accessibility bus that serves a tree held in memory, the
/// way a browser serves a page: until a moment after the first question it answers every element
/// with the placeholders of a cache not yet filled (extents (-1, -1, -1, -1), a text range at
/// (0, 0, 0, 0), states without SHOWING, no attributes), then for real; as "Gecko" it also answers
/// a text with the U+FFFC of its children alone until a moment after the first question about a
/// text. Node 0 is the root.
///
/// Each character of a text is 10 points wide, on one line from the node's left edge (its right
/// edge for `BusPageNode::rightToLeft`) unless the node has lines of its own
/// (`BusPageNode::lineHeight`); offsets are code points, as the bus counts them. The node at a point
/// is the deepest below the one asked, each the first child whose extents hold it, a child never
/// placed aside; while the placeholders last, there is none.
class BusPageApplication {
 public:
  /// `toolkit` is the name the application gives itself ("Gecko"), with its `version`; `fillSeconds`
  /// is how long after the first question the placeholders last.
  BusPageApplication(std::vector<BusPageNode> nodes, std::string toolkit, double fillSeconds, std::string version = "");
  /// An application that the registry lists, as a desktop application is: node 0 is served as its
  /// root (role application, its children its windows), and nothing is a placeholder. It joins the
  /// accessibility bus at `busAddress`, or without one the bus that the session bus names.
  static std::unique_ptr<BusPageApplication> listed(std::vector<BusPageNode> nodes,
                                                    const std::optional<std::string>& busAddress = std::nullopt);
  BusPageApplication(const BusPageApplication&) = delete;
  BusPageApplication& operator=(const BusPageApplication&) = delete;
  ~BusPageApplication();

  desktop::Element element(int index) const;
  /// How often the place of a node was asked for.
  int placeQuestions(int index);
  /// How often the states of a node, its text or a part of it, and its children were asked for.
  int stateQuestions(int index);
  int textQuestions(int index);
  int childrenQuestions(int index);
  /// How often a node was asked what a document viewer lays its page out to answer: its text, a
  /// part of it or the place of one, its count of characters, its children or their count.
  int layoutQuestions(int index);
  /// How often the page was asked which node it draws at a point, and which character of a text.
  int pointQuestions();
  int offsetQuestions();
  /// How many cells of grids the application has made or visited to answer questions.
  std::int64_t cellsMade();
  /// How many method calls the application has received.
  std::int64_t calls();

  /// Changes the name and the text of a node `perSecond` times a second, telling the bus of each
  /// change as a toolkit does (`PropertyChange` of "accessible-name" and `TextChanged`), until
  /// `endFlood`. Each change writes "Change " and its number.
  void startFlood(int index, int perSecond);
  /// Ends the flood; answers the node's text after the last change, and in `changes` how many
  /// changes were made.
  std::string endFlood(long* changes = nullptr);
  /// Announces a new name of a node, once.
  void rename(int index, const std::string& name);
  /// Moves a node to new extents, between two questions.
  void move(int index, const std::array<std::int32_t, 4>& extents);
  /// While false the application answers nothing, as a hung application does; the questions wait
  /// on the bus.
  void setAnswering(bool answering);
  /// Answers what arrives together this late, as a busy application does: a batch of questions
  /// waits for one delay, not one each.
  void setAnswerDelay(double seconds);
  /// Takes this long over each question, as an application that works through its questions one at
  /// a time does: a batch of questions waits for one delay each.
  void setDelayPerQuestion(double seconds);
  /// Answers `address` when asked where the application takes connections of its own, as a toolkit
  /// does; it serves none there itself.
  void offerDirectConnection(std::string address);
  /// Whether a question about a node that `hangsWhenAsked` has hung the application.
  bool hasHung() const;
  /// Takes the well-known name `name` on the bus and from then on names its own nodes by it in its
  /// answers, where a toolkit names them by its unique name. Answers whether the bus gave it the
  /// name.
  bool answerByName(const std::string& name);

 private:
  BusPageApplication(std::vector<BusPageNode> nodes, std::string toolkit, double fillSeconds, std::string version,
                     bool listed, const std::optional<std::string>& busAddress = std::nullopt);
  void serve(const std::optional<std::string>& busAddress);
  std::unique_ptr<BusPageState> state_;
  sd_bus* bus_ = nullptr;
  std::string name_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tessaryn::testing
