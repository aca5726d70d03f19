#pragma once
// The calls that the map, the player and the bullets make into game parts kept in other files (the console,
// the sound classes, the inventory). Each such call has its one place here.
#include <memory>
#include <string>

class TEntity;

namespace links {

/// A line for the console's scroll-back.
void Say(const std::string& text);
/// Runs a command file through the console.
void RunCommandFile(const std::string& path);
/// A plain (non-positional) sound from the sound cache.
void PlaySound(int id, int loop, float volume, float rate);
/// Raises the combat-music intensity.
void AddIntensity(float amount);
/// Whether the inventory screen is open.
bool InventoryOpen();
/// A positional voice on an entity, with its subtitle.
void Voice(int id, const std::shared_ptr<TEntity>& on, float volume, float distance, float speed);
/// Starts and stops the loading jingle around a map load.
void StartLoadBeat();
void StopLoadBeat();

} // namespace links
