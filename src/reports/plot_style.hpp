// The sizes, fonts and colours of plot.svg and of the island zooms of the
// report: one place for every measure of the picture, in pixels of its
// viewBox, that more than one of its parts draws by.
#pragma once

#include <cstddef>
#include <iterator>

namespace tarnevo::plot {

// The whole picture: tracks of `columns` pixel columns between the room for
// the y-axis labels on the left and a margin on the right.
inline constexpr int width = 1100;
inline constexpr int left = 84;
inline constexpr int right = 28;
inline constexpr int columns = width - left - right;

// An island's zoom, narrower, beside its neighbours on the report's page.
inline constexpr int zoomWidth = 540;
inline constexpr int zoomLeft = 76;
inline constexpr int zoomRight = 16;

// No text is smaller than labelFont.
inline constexpr int labelFont = 11;
inline constexpr int textFont = 12;
inline constexpr int headingFont = 13;
inline constexpr int titleFont = 18;

// Track heights, each track with its own title line above it and a gap below.
inline constexpr int gcHeight = 56;
inline constexpr int skewHeight = 40;
inline constexpr int firstHeight = 84;
inline constexpr int refinedHeight = 56;
inline constexpr int islandRow = 14;
inline constexpr int trackTitle = 16;
inline constexpr int trackGap = 8;
inline constexpr double labelSpacing = 13;  // the least distance of two y-axis labels

inline constexpr const char* gcRichColour = "#6f6f6f";
inline constexpr const char* gcPoorColour = "#b8b8b8";
inline constexpr const char* skewGColour = "#3b6a94";
inline constexpr const char* skewCColour = "#a9c4dc";
inline constexpr const char* refinedWindowColour = "#6a51a3";
inline constexpr const char* firstIslandColour = "#f5a55c";
inline constexpr const char* refinedIslandColour = "#c2410c";
inline constexpr const char* knownIslandColour = "#000000";
inline constexpr const char* relativeColour = "#999999";
inline constexpr const char* thresholdColour = "#d55e00";
inline constexpr const char* transferGeneColour = "#1b7837";
inline constexpr const char* ribosomalGeneColour = "#2166ac";
inline constexpr const char* repeatColour = "#f0e442";  // the palette's yellow: no window size has it
inline constexpr const char* edgeColour = "#555555";
inline constexpr const char* integraseColour = "#b2182b";
inline constexpr const char* mobilityGeneColour = "#8c510a";
inline constexpr const char* gridColour = "#ececec";

// The islands' colours by confidence class (tarnevo run's evidence), darker
// as the evidence grows; rRNA, a ribosomal RNA operon rather than an island,
// in grey. Without the evidence an island has its phase's colour.
struct ClassColour {
    const char* confidence;
    const char* fill;
    const char* label;
};
inline constexpr ClassColour classColours[] = {{"high", "#b2182b", "island, high confidence"},
                                               {"medium", "#ef8a62", "island, medium confidence"},
                                               {"low", "#fbc9a9", "island, low confidence"},
                                               {"rRNA", "#9e9e9e", "rRNA operon, not an island"}};

// The window sizes' colours, from the Okabe-Ito palette, which stays apart
// for the common forms of colour blindness; the palette's orange and
// vermilion are left to the islands and the threshold.
inline constexpr const char* sizeColours[] = {"#0072b2", "#009e73", "#cc79a7",
                                              "#56b4e9", "#000000", "#e69f00"};

// Colour of the i-th window size.
inline constexpr const char* sizeColour(std::size_t i)
{
    return sizeColours[i % std::size(sizeColours)];
}

}  // namespace tarnevo::plot
