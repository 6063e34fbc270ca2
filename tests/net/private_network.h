// Each network test process runs on a loopback of its own, where fixed ports meet no other program.
#pragma once

// Whether this process got its own network namespace at start-up (it needs
// root or unprivileged user namespaces); without one, tests share the machine's
// loopback and must not rely on fixed ports being free.
bool private_network_active();
