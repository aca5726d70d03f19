#pragma once
// A registry: from an engine object's address to the one API object that currently stands for it.
#include <memory>
#include <unordered_map>

/// Keyed by the raw engine address (hashed: lookups stay constant-time however many objects there are). Holding an
/// entry keeps its wrapper alive; the null address is never held.
template <class T> class TPtrMap {
public:
    /// Registers value under key, replacing any wrapper already there; a null key is ignored.
    void Insert(const void* key, std::shared_ptr<T> value) {
        if (key) map_[key] = std::move(value);
    }
    /// The wrapper under key, or Null.
    std::shared_ptr<T> ValueForKey(const void* key) const {
        auto found = map_.find(key);
        return found == map_.end() ? nullptr : found->second;
    }
    /// The registered wrapper itself (no count taken), or null: for walks over many objects.
    const std::shared_ptr<T>* Find(const void* key) const {
        auto found = map_.find(key);
        return found == map_.end() ? nullptr : &found->second;
    }
    /// Drops key's entry; an absent key changes nothing.
    bool Remove(const void* key) { return map_.erase(key) != 0; }
    bool Contains(const void* key) const { return map_.count(key) != 0; }
    int Count() const { return static_cast<int>(map_.size()); }
    /// Calls visit(key, wrapper) for every entry, in no set order; visit must not change the map.
    template <class Visit> void ForEach(Visit visit) const {
        for (const auto& [key, value] : map_)
            visit(key, value);
    }
    /// Empties the map (module reset only: in a run, entries leave one by one as their objects are freed).
    void Clear() { map_.clear(); }

private:
    std::unordered_map<const void*, std::shared_ptr<T>> map_;
};
