#include "support/text_pdf.hpp"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace tessaryn::testing {

namespace {

// Letter size in points, with lines 22 points apart from an inch below the top.
constexpr int pageWidth = 612;
constexpr int pageHeight = 792;
constexpr int firstBaseline = pageHeight - 72;
constexpr int lineSpacing = 22;
constexpr int fontSize = 14;

// The objects before the pages: the catalogue, the page tree and the font. Each page then takes two,
// itself and its content.
constexpr int catalogueObject = 1;
constexpr int pageTreeObject = 2;
constexpr int fontObject = 3;
constexpr int firstPageObject = 4;

int pageObjectOf(int page) { return firstPageObject + 2 * (page - 1); }

std::string contentOf(int page, int linesPerPage) {
  std::string content = "BT /F1 " + std::to_string(fontSize) + " Tf 72 " + std::to_string(firstBaseline) + " Td " +
                        std::to_string(lineSpacing) + " TL\n";
  for (int line = 1; line <= linesPerPage; ++line) content += "(" + textPdfLine(page, line) + ") '\n";
  return content + "ET\n";
}

std::string pageTreeOf(int pages) {
  std::string kids;
  for (int page = 1; page <= pages; ++page) kids += std::to_string(pageObjectOf(page)) + " 0 R ";
  return "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
}

std::string pageOf(int page) {
  return "<< /Type /Page /Parent " + std::to_string(pageTreeObject) + " 0 R /MediaBox [0 0 " +
         std::to_string(pageWidth) + " " + std::to_string(pageHeight) + "] /Contents " +
         std::to_string(pageObjectOf(page) + 1) + " 0 R /Resources << /Font << /F1 " + std::to_string(fontObject) +
         " 0 R >> >> >>";
}

std::string streamOf(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream";
}

}  // namespace

std::string pdfOf(const std::vector<std::string>& objects, int catalogue, std::optional<int> information) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t index = 0; index < objects.size(); ++index) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
  }
  const std::size_t table = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto offset : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof(entry), "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(catalogue) + " 0 R";
  if (information) pdf += " /Info " + std::to_string(*information) + " 0 R";
  pdf += " >>\n";
  return pdf + "startxref\n" + std::to_string(table) + "\n%%EOF\n";
}

std::string textPdfLine(int page, int line) {
  return "Page " + std::to_string(page) + " line " + std::to_string(line) + " of the text.";
}

std::string textPdf(int pages, int linesPerPage) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages " + std::to_string(pageTreeObject) + " 0 R >>",
      pageTreeOf(pages),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  for (int page = 1; page <= pages; ++page) {
    objects.push_back(pageOf(page));
    objects.push_back(streamOf(contentOf(page, linesPerPage)));
  }
  return pdfOf(objects, catalogueObject);
}

}  // namespace tessaryn::testing
