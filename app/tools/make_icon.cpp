// Writes the tool's icon as a PNG file: make_icon <output.png> [size].
#include "app/app_icon.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icon <output.png> [size]\n");
        return 2;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 128;
    if (size <= 0 || !vornel::app::DrawAppIcon(size).save(argv[1], "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
