// Korvanta's entry point. The application shell is not built yet: the program starts and exits.
#include <cstdio>

int main(int argc, char** argv)
{
    std::fprintf(stderr, "Korvanta: the application shell is not built yet; nothing to show.\n");
    return 0;
}
