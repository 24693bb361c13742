/*
 * Fills in the search places for the command-line tools from fixed paths and the process
 * environment, without checking that they exist.
 */
#include "Platform/ToolLocations.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

ToolLocations ToolLocations::system()
{
    ToolLocations locations;
    locations.packageManagerCandidates = {u"/home/linuxbrew/.linuxbrew/bin/brew"_s,
                                          u"/opt/homebrew/bin/brew"_s, u"/usr/local/bin/brew"_s};
    // A PATH that is set but empty gives an empty string, not an absent value.
    if (qEnvironmentVariableIsSet("PATH"))
        locations.pathVariable = qEnvironmentVariable("PATH");
    locations.fixedSearchFolders =
        u"/home/linuxbrew/.linuxbrew/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"_s;
    return locations;
}
