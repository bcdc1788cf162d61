/*
 * Starts the console front end with ExtractFile as its callback and returns its result as exit
 * status.
 */
#include "extractor/extract_file.h"
#include "model/front_end/console_front_end.h"

int main(int argc, char** argv) {
  return RunConsoleFrontEnd(argc, argv, ".pzk ( DOR) Extractor - by Quillabet",
                            " -> Drag and drop .pzk ( DOR) files onto this application",
                            ExtractFile);
}
