#include "find/OutputEnd.h"

#include <cerrno>

#include "find/ErrorMessages.h"
#include "find/FindOptions.h"

namespace quorvale {

OutputEnd finishOutput(FormattedOutput& out) {
    if (out.close()) {
        return OutputEnd::written;
    }
    if (out.error() == EPIPE) {
        return OutputEnd::readerGone;
    }
    printError("cannot write the output: " + out.errorText());
    return OutputEnd::failed;
}

int finishWithStatus(FormattedOutput& out, bool found, bool filesRead) {
    switch (finishOutput(out)) {
        case OutputEnd::failed:
            return exitTrouble;
        case OutputEnd::readerGone:
            // Something was written for the reader to go away from; the threads'
            // counts may not have reached it yet.
            return exitFound;
        case OutputEnd::written:
            break;
    }
    return !filesRead ? exitTrouble : found ? exitFound : exitNotFound;
}

}  // namespace quorvale
