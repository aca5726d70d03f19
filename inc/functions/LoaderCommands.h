#pragma once
// Commands for mesh loading through the loader chain and the loader switches.
