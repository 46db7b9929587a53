// brasko LISTFILE: converts the images named in LISTFILE into JPEG files beside them.
#include "converter/Converter.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunConverter(args, stdout);
}
