#ifndef DCRAW_MAIN_H
#define DCRAW_MAIN_H

class RawImage;
class ExifInfo;

typedef void (*dcraw_progressCallback)(void* data, double value);
typedef bool (*dcraw_cancelCallback)(void* data);

// Callbacks for the next decode started on this thread; each decode keeps its own copy.
void dcraw_initCallbacks(void* data, dcraw_progressCallback progress, dcraw_cancelCallback isCancelReq,
                         double endValue);

// Decodes each file named after the options of a dcraw-style argument vector ("dcraw", options, files;
// argv[argc] is set to an empty string) into outImage, reduced so that its long side keeps within
// [extentGoal, 2 x extentGoal) when it is longer. Options: -v -T -4 -o <n> -r <r g b g>.
// Returns 0 when all went well. outImage is left empty (type 0) for a file that failed or was cancelled.
// Decodes are serialised by one process-wide mutex.
int dcraw_main(int argc, char* argv[], RawImage* outImage, ExifInfo* exif, int extentGoal);

// Reduction factor for the long side of an image and an extent goal (1 when no reduction).
int dcraw_reductionFactor(int width, int height, int extentGoal);

#endif
