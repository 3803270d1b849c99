-- Shows a tray's paper type only when one is chosen: the list leaves "unspecified" empty.
function filter(cells)
  local shown = {}
  for i, cell in ipairs(cells) do
    shown[i] = cell
  end
  if shown[3] == "unspecified" then
    shown[3] = ""
  end
  return shown
end
