// The one way into the parser on libxml2 (runParse of LibxmlParse.h): a
// ParseRun (LibxmlParseRun.h) does the parse; what it throws ends up in the
// job.

#include "arbolex/parser/LibxmlParse.h"

#include "arbolex/parser/EntityLoader.h"
#include "arbolex/parser/LibxmlParseRun.h"

#include <new>

namespace arbolex {
namespace libxmlparse {

thread_local constinit State *tl_state = nullptr;

} // namespace libxmlparse

void runParse(ParseJob &job)
{
    try {
        EntityLoader::install();
        libxmlparse::ParseRun run(job);
        run.run();
    } catch (const std::bad_alloc &) {
        job.outOfMemory = true;
    } catch (...) {
        if (!job.exception)
            job.exception = std::current_exception();
    }
}

} // namespace arbolex
