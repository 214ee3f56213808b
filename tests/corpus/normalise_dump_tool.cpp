// vornel-normalise-dump DUMP COMPILED_PATH: writes the gfortran tree dump
// DUMP to standard output in the form the verification compares, the path
// COMPILED_PATH of the file compiled made "<file>".  Used by the corpus
// scripts, so that they compare dumps exactly as the product does.
#include "verify/normalise_dump.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vornel-normalise-dump DUMP COMPILED_PATH\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "vornel-normalise-dump: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cout << vornel::verify::normalise_dump(dump, argv[2]);
    return std::cout.good() ? 0 : 1;
}
