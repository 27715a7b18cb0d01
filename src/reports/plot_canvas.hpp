// The marks plot.svg and the island zooms are drawn with: SVG elements
// written as text (numbers to one decimal, every text XML-escaped), the
// measures of a text's width that keep labels apart, and the drawing itself,
// the marks so far and how far down they reach.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnevo::plot {

// A conservative width of a text in a sans-serif face, to keep labels apart.
double textWidth(std::string_view text, int fontSize);

// The text, or as much of its start as fits in maximumWidth pixels followed
// by "...", for a line that must not run out of its picture.
std::string fitted(const std::string& content, int fontSize, double maximumWidth);

// Lines of at most maximumWidth pixels, breaking between the given pieces;
// every line but the last ends with the separator.
std::vector<std::string> wrap(const std::vector<std::string>& pieces, std::string_view separator,
                              int fontSize, double maximumWidth);

// A coordinate or length as the picture writes it: one decimal.
std::string number(double value);

// "12.3 %" for a fraction of 0.123 and one decimal.
std::string percent(double fraction, int decimals);

// <text> at (x, y) with extra attributes (none when empty); a line of its own.
std::string text(double x, double y, std::string_view content, int fontSize, std::string_view extra = {});

// <rect x y width height ATTRIBUTES/>, without a line end.
std::string rect(double x, double y, double w, double h, std::string_view attributes);

// <line x1 y1 x2 y2 ATTRIBUTES/>, a line of its own.
std::string line(double x1, double y1, double x2, double y2, std::string_view attributes);

// <rect LEADING x y width height TRAILING> holding a <title> that names the
// mark when it is pointed at; a line of its own. leading holds its class
// (and data attributes), trailing its fill and stroke.
std::string titledRect(std::string_view leading, double x, double y, double w, double h,
                       std::string_view trailing, std::string_view tip);

// What has been drawn: the elements so far, and y, the bottom of the last
// of them, where the next part starts.
struct Canvas {
    std::string body;
    double y = 0;
};

// The <svg> element of the drawing, as tall as its y reaches plus a margin,
// on a white ground, with its title; widthAttribute is its width on the page
// ("100%"), or empty for its own size in pixels.
std::string svgDocument(const Canvas& canvas, int documentWidth, const std::string& titleText,
                        std::string_view widthAttribute);

}  // namespace tarnevo::plot
