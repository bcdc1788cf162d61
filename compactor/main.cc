/*
 * Hands the console front end its title, its usage hint and CompactFile as the work.
 */
#include "compactor/compact_file.h"
#include "model/front_end/console_front_end.h"

int main(int argc, char** argv) {
  return RunConsoleFrontEnd(argc, argv, ".pzk ( DOR) Compactor - by Quillabet",
                            " -> Drag and drop a folder of files onto this application",
                            CompactFile);
}
