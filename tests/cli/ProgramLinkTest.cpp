// The casemix program reaches the engine only through the library it loads,
// as any third-party host does: none of the engine's code is linked into it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string definedSymbols(const std::string& program) {
    std::string names;
    FILE* pipe = popen(("nm -C --defined-only '" + program + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return names;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe)) names += line;
    pclose(pipe);
    return names;
}

TEST(ProgramLink, HoldsNoEngineCode) {
    const std::string symbols = definedSymbols(CASEMIX_EXECUTABLE);
    ASSERT_NE(symbols.find("main"), std::string::npos) << "nm gave nothing for " << CASEMIX_EXECUTABLE;
    for (const char* engine : {"casemix::ReferenceDatabase", "casemix::ReferenceLoader", "casemix::RuleEngine",
                               "casemix::EpisodeValidator", "casemix::APCProcessor", "casemix::EMProcessor",
                               "casemix::RequestHandler", "casemix::SpellRecord", "casemix::Processor::"})
        EXPECT_EQ(symbols.find(engine), std::string::npos) << engine;
}

}  // namespace
