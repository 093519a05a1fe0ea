#pragma once

#include <functional>

/** The errors that the X server reports for the requests the work makes on the framework's
    display connection. Without a window manager the property that tells whether a window is
    minimised does not exist, so every question whether a component shows comes back as one
    error; each such question is a round trip to the server. */
int windowSystemErrorsDuring (const std::function<void()>& work);
