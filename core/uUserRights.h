#pragma once

// Whether this process runs with administrator rights: the rights a search needs
// to bind its sockets on every connection. On Linux that is an effective user id
// of 0. No side effects.
bool IsUserAdmin();
