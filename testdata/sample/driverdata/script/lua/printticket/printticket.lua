-- The sample driver's PrintTicket conversions: the model's features as Print Schema features
-- (public keywords where the schema has one, the driver's private keywords otherwise), read
-- from and written to the ticket, the capability database and the public DEVMODE fields.

local PSF_URI = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
local PSK_URI = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
local XSI_URI = "http://www.w3.org/2001/XMLSchema-instance"
local XSD_URI = "http://www.w3.org/2001/XMLSchema"
-- The namespace of namespace declarations, as the XML DOM takes "xmlns:" attributes.
local XMLNS_URI = "http://www.w3.org/2000/xmlns/"
-- The private keyword namespace the provider announces when it binds a printer.
local PRIVATE_URI = "http://schemas.velmo.com/2007/printing/keywords"

local COPIES = "JobCopiesAllDocuments"
local PAGES_PER_SHEET = "PagesPerSheet"

-- Features with a public keyword, in the order they are set: a setting's constraints look at
-- the features set before it. An option without a public keyword gets a private one.
local PUBLIC_FEATURES = {
  { feature = "documentsize", keyword = "PageMediaSize", options = {
      a3 = "ISOA3", a4 = "ISOA4", a5 = "ISOA5", a6 = "ISOA6", b4jis = "JISB4", b5jis = "JISB5",
      ["11x17"] = "NorthAmericaTabloid", legal = "NorthAmericaLegal",
      letter = "NorthAmericaLetter", executive = "NorthAmericaExecutive",
      ["5.5x8.5"] = "NorthAmericaStatement", sra3 = "ISOSRA3",
      com10env = "NorthAmericaNumber10Envelope", monarchenv = "NorthAmericaMonarchEnvelope",
      dlenv = "ISODLEnvelope", c5env = "ISOC5Envelope", c6env = "ISOC6Envelope",
      postcard = "JapanHagakiPostcard" } },
  { feature = "orientation", keyword = "PageOrientation", options = {
      portrait = "Portrait", landscape = "Landscape" } },
  { feature = "standardpages_mediatype", keyword = "PageMediaType", options = {
      plain = "Plain", bond = "Bond", cardstock = "CardStock", labels = "Label",
      transparency = "Transparency", envelope = "EnvelopePlain", letterhead = "Stationery",
      prepunchedtab = "TabStockPreCut" } },
  { feature = "standardpages_inputtray", keyword = "JobInputBin", options = {
      autotray = "AutoSelect", bypasstray = "Manual" } },
  { feature = "duplex", keyword = "JobDuplexAllDocumentsContiguously", options = {
      off = "OneSided", longedgeleftortop = "TwoSidedLongEdge",
      shortedgetoporleft = "TwoSidedShortEdge" } },
  { feature = "collate", keyword = "DocumentCollate", options = {
      on = "Collated", off = "Uncollated" } },
  { feature = "staple", keyword = "JobStapleAllDocuments", options = {
      off = "None", topleft = "StapleTopLeft", topright = "StapleTopRight",
      dualleft = "StapleDualLeft", dualtop = "StapleDualTop", dualright = "StapleDualRight" } },
  { feature = "outputtray", keyword = "JobOutputBin", options = {} },
  { feature = "resolution", keyword = "PageResolution", options = {} },
  { feature = "colorbw", keyword = "PageOutputColor", options = { blackandwhite = "Monochrome" } },
  -- N-up: unnamed options told apart by their pages per sheet, as print dialogs write them.
  -- Tickets that name the private layout keyword are still read.
  { feature = "layout", keyword = "JobNUpAllDocumentsContiguously", scored = PAGES_PER_SHEET,
    options = {} },
}

-- Settings that never go into a ticket: installed options belong to the printer, hidden
-- items follow from others, and texts (passwords, user and job codes) stay in the driver.
local function is_private_feature(detail)
  return detail ~= nil and detail.type == "pickone" and detail.visible
end

local M = {}

local function require_modules(with_ticket)
  M.caps = Mogu.require("Mogu.CapsDB") and Mogu.CapsDB or nil
  M.lang = Mogu.require("Mogu.LangDB") and Mogu.LangDB or nil
  M.devmode = Mogu.require("Mogu.Devmode") and Mogu.Devmode or nil
  M.ticket = nil
  if with_ticket and Mogu.require("Mogu.PrintTicket") then
    M.ticket = Mogu.PrintTicket
  end
end

local function declarations(private_prefix)
  return 'xmlns:psf="' .. PSF_URI .. '" xmlns:psk="' .. PSK_URI .. '" xmlns:' ..
      private_prefix .. '="' .. PRIVATE_URI .. '"'
end

-- The prefixes the document uses for the keyword and schema namespaces ("psk", "vlm", "xsd"
-- and "xsi" when it declares none).
local function prefixes(document)
  local function declared(uri, default, taken)
    local prefix = document.get_prefix(uri)
    if prefix == nil or prefix == "" or taken[prefix] then return default end
    return prefix
  end
  local psk = declared(PSK_URI, "psk", { psf = true })
  local private = declared(PRIVATE_URI, "vlm", { psf = true, [psk] = true })
  local xsd = declared(XSD_URI, "xsd", {})
  local xsi = declared(XSI_URI, "xsi", {})
  return { psk = psk, private = private, xsd = xsd, xsi = xsi }
end

local DEFAULT_PREFIXES = { psk = "psk", private = "vlm", xsd = "xsd", xsi = "xsi" }

-- The prefixes of the document being written: its values name schema types by them.
local writing = DEFAULT_PREFIXES

local function set_namespace(document)
  local names = prefixes(document)
  document.set_namespace(declarations(names.private))
  writing = names
  return names
end

-- Every prefix the names and values the script writes use is declared on the document element
-- unless the document declares it already.
local function declare_prefixes(document, root, names)
  document.set_namespace(declarations(names.private))
  local used = { { names.psk, PSK_URI }, { names.private, PRIVATE_URI }, { names.xsd, XSD_URI },
                 { names.xsi, XSI_URI } }
  for _, pair in ipairs(used) do
    if document.get_uri(pair[1]) ~= pair[2] then
      document.set_attribute(root, "xmlns:" .. pair[1], pair[2], XMLNS_URI)
    end
  end
  -- Selections and prefix look-ups see the new declarations.
  document.set_namespace(declarations(names.private))
end

-- A ticket is a psf:PrintTicket document element in the Print Schema framework namespace; any
-- other element, the framework's prefix bound to another namespace among them, makes a
-- malformed ticket. A document without an element is an empty ticket.
local function check_ticket(document)
  if document.is_exist_text("/*") and not document.is_exist_text("/psf:PrintTicket") then
    error("malformed ticket: the document element is no Print Schema ticket")
  end
end

-- A driver name as the local part of a private keyword: letters, digits, "_", "-" and ".",
-- starting with a letter.
local function keyword_part(name)
  local part = string.gsub(name, "[^%w_%.%-]", "_")
  if not string.find(part, "^%a") then part = "v" .. part end
  return part
end

-- Every mapped feature of the model: public ones first, then the model's other features.
local function mapped_features(names)
  local list = {}
  local public = {}
  for _, entry in ipairs(PUBLIC_FEATURES) do
    local detail = M.caps.get_detail(entry.feature)
    if detail ~= nil and detail.type == "pickone" then
      list[#list + 1] = { feature = entry.feature, keyword = names.psk .. ":" .. entry.keyword,
                          public = entry.options, scored = entry.scored, detail = detail }
    end
    public[entry.feature] = true
  end
  for _, feature in ipairs(M.caps.features()) do
    local detail = M.caps.get_detail(feature)
    if not public[feature] and is_private_feature(detail) then
      list[#list + 1] = { feature = feature, keyword = names.private .. ":" .. keyword_part(feature),
                          public = {}, detail = detail }
    end
  end
  return list
end

local function private_option_keyword(option, names)
  return names.private .. ":" .. keyword_part(option)
end

local function option_keyword(entry, option, names)
  local public = entry.public[option]
  if public ~= nil then return names.psk .. ":" .. public end
  return private_option_keyword(option, names)
end

-- Media types named "+..." take their names from the device and print as plain paper: the
-- database keeps them as plain, so a ticket can neither ask for nor offer them.
local function is_mapped_option(option)
  return string.sub(option, 1, 1) ~= "+"
end

-- The driver option a ticket's option name stands for; nil for a name the model lacks.
local function driver_option(entry, keyword, names)
  for option in pairs(entry.detail.elements or {}) do
    if is_mapped_option(option) and option_keyword(entry, option, names) == keyword then
      return option
    end
  end
  return nil
end

-- The pages per sheet of a layout option ("2pagespersheet" gives 2); nil for others.
local function pages_per_sheet(option)
  return tonumber(string.match(option, "^(%d+)pages?persheet$"))
end

-- The layout option of that many pages per sheet; nil when the model has none.
local function scored_option(entry, text)
  local pages = tonumber(text)
  for option in pairs(entry.detail.elements or {}) do
    if pages ~= nil and is_mapped_option(option) and pages_per_sheet(option) == pages then
      return option
    end
  end
  return nil
end

local function scored_value_path(root, entry, names)
  return root .. "/psf:Feature[@name='" .. entry.keyword .. "']/psf:Option/psf:ScoredProperty" ..
      "[@name='" .. names.psk .. ":" .. entry.scored .. "']/psf:Value"
end

-- The private keyword of a feature that has a public one: what older tickets name it by.
local function private_keyword(entry, names)
  return names.private .. ":" .. keyword_part(entry.feature)
end

-- The option a ticket asks for by its pages per sheet, else by the private layout keyword.
local function asked_scored_option(entry, names)
  local option = scored_option(entry, M.ticket.get_text(scored_value_path("/", entry, names)))
  if option ~= nil then return option end
  local named = M.ticket.enum_options(private_keyword(entry, names))[1]
  for candidate in pairs(entry.detail.elements or {}) do
    if named ~= nil and is_mapped_option(candidate) and
        private_option_keyword(candidate, names) == named then
      return candidate
    end
  end
  return nil
end

local function asked_option(entry, names)
  if entry.scored ~= nil then return asked_scored_option(entry, names) end
  local options = M.ticket.enum_options(entry.keyword)
  return options[1] and driver_option(entry, options[1], names)
end

-- Asked settings of the ticket: a list of { entry, option } in feature order, and the copies.
local function read_ticket(names, features)
  local asked = {}
  for _, entry in ipairs(features) do
    local option = asked_option(entry, names)
    if option ~= nil then asked[#asked + 1] = { entry = entry, option = option } end
  end
  local copies = M.ticket.get_value(names.psk .. ":" .. COPIES)
  return asked, copies
end

local function feature_path(root, keyword)
  return root .. "/psf:Feature[@name='" .. keyword .. "']"
end


-- A psf:Value child of the parent with its XML Schema type ("integer", "string") and text.
local function write_value(document, parent, type_name, text)
  document.set_element(parent, "psf:Value", PSF_URI)
  document.set_attribute(parent .. "/psf:Value", writing.xsi .. ":type",
                         writing.xsd .. ":" .. type_name, XSI_URI)
  document.set_text(parent .. "/psf:Value", text, "")
end

-- A child element of the parent carrying a name, and the path that selects it.
local function write_named(document, parent, element, name)
  document.set_element(parent, element, "name", name, PSF_URI)
  return parent .. "/" .. element .. "[@name='" .. name .. "']"
end

-- An unnamed option, the last of the parent's, holding the scored property with its count.
local function write_scored_option(document, parent, names, scored, count)
  document.set_element(parent, "psf:Option", PSF_URI)
  local option_path = parent .. "/psf:Option[last()]"
  write_value(document, write_named(document, option_path, "psf:ScoredProperty",
                                    names.psk .. ":" .. scored), "integer", count)
  return option_path
end

-- The feature of the entry set to the driver option; an n-up ticket drops the private layout
-- feature an older ticket may hold.
local function write_feature(document, root, entry, option, names)
  document.delete_node(feature_path(root, entry.keyword))
  local path = write_named(document, root, "psf:Feature", entry.keyword)
  if entry.scored == nil then
    write_named(document, path, "psf:Option", option_keyword(entry, option, names))
    return
  end
  document.delete_node(feature_path(root, private_keyword(entry, names)))
  local pages = pages_per_sheet(option)
  if pages ~= nil then write_scored_option(document, path, names, entry.scored, tostring(pages)) end
end

local function write_copies(document, root, keyword, copies)
  document.delete_node(root .. "/psf:ParameterInit[@name='" .. keyword .. "']")
  write_value(document, write_named(document, root, "psf:ParameterInit", keyword), "integer",
              copies)
end

local function ensure_root(document, root_name, names)
  local root = "/" .. root_name
  if not document.is_exist_text(root) then
    document.set_element("/", root_name, "version", "1", PSF_URI)
  end
  declare_prefixes(document, root, names)
  return root
end

-- The public DEVMODE fields that follow from the settings.
local ORIENTATION_FIELD = { portrait = "1", landscape = "2" }
local DUPLEX_FIELD = { off = "1", longedgeleftortop = "2", longedgerightortop = "2",
                       shortedgetoporleft = "3", shortedgetoporright = "3" }
local COLLATE_FIELD = { off = "0", on = "1" }

local function set_public_fields()
  local function set(field, map, feature)
    local value = map[M.caps.get(feature) or ""]
    if value ~= nil then M.devmode.set(field, value) end
  end
  set("dmOrientation", ORIENTATION_FIELD, "orientation")
  set("dmDuplex", DUPLEX_FIELD, "duplex")
  set("dmCollate", COLLATE_FIELD, "collate")
  local copies = M.caps.get("copies")
  if copies ~= nil then M.devmode.set("dmCopies", copies) end
end

local function apply_asked(asked, copies)
  if copies ~= nil then M.caps.set("copies", copies) end
  for _, setting in ipairs(asked) do
    M.caps.set(setting.entry.feature, setting.option)
  end
end

-- The caller's ticket set into the capability database: the ticket's prefixes, what it asked
-- for and its copies; nil without the database or the ticket.
local function set_from_ticket()
  if M.caps == nil or M.ticket == nil then return nil end
  local names = set_namespace(M.ticket)
  check_ticket(M.ticket)
  local asked, copies = read_ticket(names, mapped_features(names))
  apply_asked(asked, copies)
  return names, asked, copies
end

function printticket_to_devmode(kind)
  require_modules(true)
  if set_from_ticket() == nil then return "failed" end
  if M.devmode ~= nil then set_public_fields() end
  return kind
end

function devmode_to_printticket(kind)
  require_modules(true)
  if M.caps == nil or M.ticket == nil then return "failed" end
  local names = set_namespace(M.ticket)
  check_ticket(M.ticket)
  local root = ensure_root(M.ticket, "psf:PrintTicket", names)
  for _, entry in ipairs(mapped_features(names)) do
    local current = M.caps.get(entry.feature)
    if current ~= nil then write_feature(M.ticket, root, entry, current, names) end
  end
  local copies = M.caps.get("copies")
  if copies ~= nil then write_copies(M.ticket, root, names.psk .. ":" .. COPIES, copies) end
  return kind
end

-- The wording of a feature or option; the name itself when the wording database has none.
local function display_name(key, fallback)
  local text = M.lang ~= nil and M.lang.get(key) or nil
  if text == nil then return fallback end
  return (string.gsub(text, "&", ""))
end

local function write_display_name(document, parent, text)
  write_value(document, write_named(document, parent, "psf:Property",
                                    writing.psk .. ":DisplayName"), "string", text)
end

-- An option the installed options leave open: enabled, and the feature not fixed to another.
local function allowed_options(entry)
  local detail = M.caps.get_detail(entry.feature)
  local options = {}
  for option, state in pairs(detail.elements or {}) do
    if is_mapped_option(option) and state.enabled and
        (detail.enabled or option == detail.current) then
      options[#options + 1] = option
    end
  end
  table.sort(options)
  return options
end

local function write_capability_option(document, path, entry, option, names)
  if entry.scored == nil then
    return write_named(document, path, "psf:Option", option_keyword(entry, option, names))
  end
  local pages = pages_per_sheet(option)
  if pages == nil then return nil end
  return write_scored_option(document, path, names, entry.scored, tostring(pages))
end

local function write_capability_feature(document, root, entry, names)
  local path = write_named(document, root, "psf:Feature", entry.keyword)
  write_display_name(document, path, display_name(entry.feature, entry.feature))
  for _, option in ipairs(allowed_options(entry)) do
    local option_path = write_capability_option(document, path, entry, option, names)
    if option_path ~= nil then
      write_display_name(document, option_path,
                         display_name(entry.feature .. "_" .. option, display_name(option, option)))
    end
  end
end

local function write_copies_definition(document, root, keyword)
  local detail = M.caps.get_detail("copies")
  if detail == nil then return end
  local path = write_named(document, root, "psf:ParameterDef", keyword)
  write_display_name(document, path, display_name("copies", "copies"))
  for _, bound in ipairs({ { "psf:MinValue", detail.min }, { "psf:MaxValue", detail.max },
                           { "psf:DefaultValue", detail.default } }) do
    write_value(document, write_named(document, path, "psf:Property", bound[1]), "integer",
                tostring(bound[2]))
  end
end

function get_print_capabilities(kind)
  require_modules(true)
  if M.caps == nil or not Mogu.require("Mogu.PrintCapabilities") then return "failed" end
  local capabilities = Mogu.PrintCapabilities
  local names = DEFAULT_PREFIXES
  if M.ticket ~= nil then names = set_from_ticket() end
  writing = names
  capabilities.set_processiong_instruction()
  capabilities.set_element("/", "psf:PrintCapabilities", "version", "1", PSF_URI)
  local root = "/psf:PrintCapabilities"
  declare_prefixes(capabilities, root, names)
  for _, entry in ipairs(mapped_features(names)) do
    write_capability_feature(capabilities, root, entry, names)
  end
  write_copies_definition(capabilities, root, names.psk .. ":" .. COPIES)
  return kind
end

-- Sets what the ticket asks for; where the model's constraints chose another option, the
-- ticket is corrected to that option.
function validate_printticket(kind)
  require_modules(true)
  local names, asked, copies = set_from_ticket()
  if names == nil then return "failed" end
  local corrected = {}
  for _, setting in ipairs(asked) do
    local current = M.caps.get(setting.entry.feature)
    if current ~= nil and current ~= setting.option then
      corrected[#corrected + 1] = { entry = setting.entry, option = current }
    end
  end
  local copies_corrected = copies ~= nil and M.caps.get("copies") ~= copies
  if #corrected == 0 and not copies_corrected then return "no_conflict" end
  local root = "/psf:PrintTicket"
  declare_prefixes(M.ticket, root, names)
  for _, setting in ipairs(corrected) do
    write_feature(M.ticket, root, setting.entry, setting.option, names)
  end
  if copies_corrected then
    write_copies(M.ticket, root, names.psk .. ":" .. COPIES, M.caps.get("copies") or "1")
  end
  return "conflict_resolved"
end
