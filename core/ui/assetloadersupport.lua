-- The Lua half of asset lists: a list file names assets by masks of the
-- asset index ("images/menu/*", "-images/menu/old.png"), nested lists and
-- atlas groups. The engine half binds _AddFiles, GetNextFile, SetFlags,
-- Start, _StartAtlas and _EndAtlas before this runs.

-- Walks the index under the mask, adding (or excluding) each name.
function DoAddFiles(mask, exclude, recursive)
  file = ""
  repeat
    file = GetNextFile(mask, file, recursive)
    if file ~= "" then
      _AddFiles(file, exclude, false)
    end
  until file == ""
end

-- The mask without one trailing "*".
function CleanFiles(m)
  if string.sub(m, -1) == "*" then
    return string.sub(m, 1, -2)
  end
  return m
end

function Add(m) DoAddFiles(CleanFiles(m), false, false) end
function AddTree(m) DoAddFiles(CleanFiles(m), false, true) end
function Exclude(m) DoAddFiles(CleanFiles(m), true, false) end
function ExcludeTree(m) DoAddFiles(CleanFiles(m), true, true) end

-- A list entry whose images are packed into one atlas named t.name.
function AsAtlas(t)
  return function()
    _StartAtlas(t.name or "")
    Load(t)
    _EndAtlas()
  end
end

-- A plain entry: a mask, "-" in front excluding, taken with sub-folders.
function HandleMask(m)
  m = tostring(m)
  exclude = false
  if string.sub(m, 1, 1) == "-" then
    m = string.sub(m, 2)
    exclude = true
  end
  DoAddFiles(CleanFiles(m), exclude, true)
end

function Load(list)
  for _, entry in ipairs(list) do
    if type(entry) == "table" then
      Load(entry)
    elseif type(entry) == "function" then
      entry()
    else
      HandleMask(entry)
    end
  end
end
