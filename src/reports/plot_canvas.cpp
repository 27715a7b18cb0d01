/*
 * Builds SVG elements as strings, which callers append to a Canvas until svgDocument wraps the
 * collected body in an <svg> element. Coordinates pass through number, and text content and titles
 * are XML-escaped here. Attribute strings are inserted as they come, so callers must supply them
 * already valid. Fitting and wrapping share the width estimate of textWidth.
 */
#include "reports/plot_canvas.hpp"

#include <algorithm>
#include <cmath>

#include "reports/result_text.hpp"

namespace tarnevo::plot {

// Counts bytes, not letters, so text with multi-byte UTF-8 characters is taken to be wider than it
// is. Ten bytes at size 11 give 68.2 pixels.
double textWidth(std::string_view text, int fontSize)
{
    return 0.62 * fontSize * static_cast<double>(text.size());
}

std::string fitted(const std::string& content, int fontSize, double maximumWidth)
{
    if (textWidth(content, fontSize) <= maximumWidth) return content;
    // Three characters are set aside for the dots: 100 pixels at size 12 hold 13, so 10 of the
    // text remain. The lower bound of 0 matters because a negative number must not be converted to
    // size_t; a very small width leaves just the dots.
    const auto letters = static_cast<std::size_t>(std::max(0.0, maximumWidth / (0.62 * fontSize) - 3));
    return content.substr(0, letters) + "...";
}

std::vector<std::string> wrap(const std::vector<std::string>& pieces, std::string_view separator,
                              int fontSize, double maximumWidth)
{
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : pieces) {
        const std::string candidate = line.empty() ? piece : line + std::string(separator) + piece;
        // A piece too wide by itself still gets a line of its own, and the test for an empty line
        // prevents a blank one before it. No pieces give no lines.
        if (!line.empty() && textWidth(candidate, fontSize) > maximumWidth) {
            lines.push_back(line + std::string(separator));
            line = piece;
        } else {
            line = candidate;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string number(double value)
{
    return formatFixed(value, 1);
}

std::string percent(double fraction, int decimals)
{
    return formatFixed(100.0 * fraction, decimals) + " %";
}

std::string text(double x, double y, std::string_view content, int fontSize, std::string_view extra)
{
    std::string element = "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-size=\"" +
                          std::to_string(fontSize) + "\"";
    if (!extra.empty()) element += " " + std::string(extra);
    return element + ">" + escapeXml(content) + "</text>\n";
}

// Ends without a line break, unlike text and line, so callers add one where they want it.
std::string rect(double x, double y, double w, double h, std::string_view attributes)
{
    return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) + "\" height=\"" +
           number(h) + "\" " + std::string(attributes) + "/>";
}

std::string line(double x1, double y1, double x2, double y2, std::string_view attributes)
{
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" +
           number(y2) + "\" " + std::string(attributes) + "/>\n";
}

std::string titledRect(std::string_view leading, double x, double y, double w, double h,
                       std::string_view trailing, std::string_view tip)
{
    return "<rect " + std::string(leading) + " x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" +
           number(w) + "\" height=\"" + number(h) + "\" " + std::string(trailing) + "><title>" +
           escapeXml(tip) + "</title></rect>\n";
}

std::string svgDocument(const Canvas& canvas, int documentWidth, const std::string& titleText,
                        std::string_view widthAttribute)
{
    // Rounded up to whole pixels, with 12 below the last mark. canvas.y therefore has to be final
    // before this call.
    const int height = static_cast<int>(std::ceil(canvas.y + 12));
    std::string element = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    // With a given width no height is written, leaving the browser to derive it from the
    // proportions of the viewBox.
    if (!widthAttribute.empty())
        element += " width=\"" + std::string(widthAttribute) + "\"";
    else
        element +=
            " width=\"" + std::to_string(documentWidth) + "\" height=\"" + std::to_string(height) + "\"";
    // The white ground comes before the body because SVG paints in document order; placed later it
    // would cover the marks.
    return element + " viewBox=\"0 0 " + std::to_string(documentWidth) + " " + std::to_string(height) +
           "\" preserveAspectRatio=\"xMinYMin meet\" font-family=\"DejaVu Sans, Liberation Sans, Arial, "
           "sans-serif\" role=\"img\">\n<title>" +
           escapeXml(titleText) + "</title>\n" + rect(0, 0, documentWidth, height, "fill=\"#ffffff\"") +
           "\n" + canvas.body + "</svg>\n";
}

}  // namespace tarnevo::plot
