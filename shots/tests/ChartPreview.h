#ifndef CHARTPREVIEW_H
#define CHARTPREVIEW_H

#include <cstdint>
#include <string>
#include <vector>

// A photographed chart as the shot view hands it to the chart finder: the chart's patches on a grey
// surround, with light vignetting and sensor noise, in a 32-bit preview (0xffRRGGBB).
struct PreviewChart
{
    const char* name = "";
    int columns = 6;
    int rows = 4;
    // Patch side, gap between patches and chart body around the patches, in preview pixels.
    double patch = 80.0;
    double gap = 16.0;
    double margin = 20.0;
    // Patch colours 0xRRGGBB, row after row.
    std::vector<uint32_t> colours;
};

struct ChartPreviewScene
{
    int width = 1000;
    int height = 667;
    // Turn of the chart about the preview centre, degrees clockwise on screen.
    double angle = 0.0;
    // The chart body between and around the patches; the surround's grey unless set.
    uint32_t body = 0x8c8a88;
    uint32_t surround = 0x8c8a88;
    // Brightness lost at the preview's corners, 0..1, falling off with the squared distance from the centre.
    double vignetting = 0.15;
    // Standard deviation of the noise, as a share of the 8-bit range.
    double noise = 0.003;
    unsigned seed = 1;
};

// The 24-, 50- and 96-patch charts of the finder's preview benchmark.
std::vector<PreviewChart> previewCharts();

std::vector<uint32_t> renderPreview(const PreviewChart& chart, const ChartPreviewScene& scene);

// The preview turned 90 degrees clockwise (height x width), as the shot view's second trial orientation.
std::vector<uint32_t> turnPreview(const std::vector<uint32_t>& pixels, int width, int height);

// The preview as an 8-bit RGB TIFF; false when it cannot be written.
bool writePreviewTiff(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

// An ArgyllCMS scanin recognition template of the chart's patch grid, in the chart's own frame.
bool writeRecognitionTemplate(const std::string& path, const PreviewChart& chart);

#endif
