// A child process for the trial tests: the gaps a run with a seed draws.
//
//   gapdraws <least ms> <most ms> <seed> <n>   the gaps before positions 1..n, one per line
#include "settings/runprotocol.h"
#include "testrun/runorder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: gapdraws <least ms> <most ms> <seed> <n>\n");
        return 2;
    }
    RunProtocol protocol;
    protocol.gap = protocol::Gap::Fixation;
    protocol.gapMinMs = std::atoi(argv[1]);
    protocol.gapMaxMs = std::atoi(argv[2]);
    const std::uint64_t seed = std::stoull(argv[3]);
    const int n = std::atoi(argv[4]);
    for (int position = 1; position <= n; ++position)
        std::printf("%d\n", runorder::gapMs(protocol, seed, position));
    return 0;
}
