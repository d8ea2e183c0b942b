/*
 * Implements screenshot: the whole argument text is the file name, and the canvas is encoded with
 * the display's full palette and default PictureColours before writeFileReporting writes it and
 * reports any failure.
 */
#include "commands/picture_commands.h"

#include <string>
#include <vector>

#include "commands/command_files.h"
#include "imagefiles/picture_file.h"

void screenshotCommand(const IndexedImage& canvas, const DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nscreenshot [filename.bmp].\n\n");
        return;
    }
    const std::string fileName = wholeArgumentText(args);
    const std::vector<uint8_t> bytes = encodePicture(fileName, canvas, display.palette, PictureColours{});
    if (!writeFileReporting(console, fileName, bytes)) return;
    console.printf("\nscreenshot successfully saved into %s.\n\n", fileName.c_str());
}
